// The character set a terminal speaks, as its locale names it: UTF-8,
// plain ASCII (the C and POSIX locales), or a single-byte set such as
// ISO-8859-1 or ISO-8859-15, whose bytes 0x80 to 0xFF are characters of
// their own.
//
// The program's own character set is Windows-1252. For a single-byte set
// two tables, built once at start-up from the C library's conversion (on
// POSIX, platform/posix/locale_character_set.h), say
// which byte of one set stands for the same character in the other; from
// then on a key or a glyph is one look-up.
#pragma once

#include <cstdint>

namespace character_set {

enum class Kind : std::uint8_t {
    ascii,
    utf8,
    single_byte,
};

// Where a set has no byte for a character: nothing is stored for a typed
// byte, and a shown byte becomes this ASCII stand-in.
inline constexpr std::uint8_t NO_BYTE = 0;
inline constexpr char STAND_IN = '?';

inline constexpr std::uint8_t HIGH_START = 0x80;

struct CharacterSet {
    Kind kind;
    // single_byte only, indexed by byte - 0x80. typed: the Windows-1252
    // byte for each byte the terminal sends, or NO_BYTE; shown: the
    // terminal's byte for each Windows-1252 byte, or STAND_IN.
    std::uint8_t typed[128];
    std::uint8_t shown[128];
};

inline constexpr CharacterSet ASCII{Kind::ascii, {}, {}};
inline constexpr CharacterSet UTF8{Kind::utf8, {}, {}};

} // namespace character_set

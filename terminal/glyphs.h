// How the bytes of the program's single-byte character set look on a screen
// that speaks Unicode, and how typed Unicode characters map back to bytes.
//
// The character set is Windows-1252. Its printable bytes are drawn as their
// own characters, its five undefined bytes as one substitute glyph, and the
// control bytes as the pictures a PC's video adapter showed for them, so
// that every byte is a visible character in one cell and none is a control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "terminal/character_set.h"

namespace glyphs {

// Drawn for the bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
inline constexpr char32_t SUBSTITUTE = U'\uFFFD';

// The character a byte is drawn as. Never a control: no code point below
// U+0020, none from U+007F to U+009F.
char32_t byte_glyph(std::uint8_t byte);

// The Windows-1252 byte of a character, or none when the set lacks it.
// Control characters below U+0020 and U+007F map to their own byte.
std::optional<std::uint8_t> windows1252_byte(char32_t code_point);

// UTF-8 of one Unicode scalar value; out holds at least 4 bytes.
// Answers the number of bytes written.
std::size_t encode_utf8(char32_t code_point, char* out);

// What a terminal is sent to show one byte in one cell: the UTF-8 of its
// glyph, or on a terminal limited to ASCII the printable ASCII byte itself,
// a blank for 0 and "?" for every other byte. out holds at least 4 bytes.
std::size_t terminal_glyph(std::uint8_t byte, bool utf8, char* out);

// The same on a terminal of any set: on a single-byte set the byte of that
// set that shows the same character, and the ASCII stand-in "?" where the
// set has none.
std::size_t terminal_glyph(std::uint8_t byte, const character_set::CharacterSet& set, char* out);

} // namespace glyphs

#include "platform/posix/locale_character_set.h"

#include <clocale>
#include <cstddef>
#include <cstring>
#include <optional>

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include "terminal/glyphs.h"

namespace character_set {

namespace {

// Unicode four bytes a character, low byte first: a form the GNU C
// library's iconv has built in (UTF-32 is a module of its own, which a
// cross build's C library may lack), as do the other systems' iconv.
constexpr const char* UNICODE = "UCS-4LE";

bool names_utf8(const char* codeset) {
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// One conversion of a whole piece from the state's start: the bytes out,
// or none when iconv cannot convert all of it.
std::size_t convert(iconv_t converter, const char* in, std::size_t in_count, char* out,
                    std::size_t out_capacity) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in_next = const_cast<char*>(in); // iconv's signature; it reads only
    char* out_next = out;
    std::size_t out_left = out_capacity;
    if (iconv(converter, &in_next, &in_count, &out_next, &out_left) ==
            static_cast<std::size_t>(-1) ||
        in_count != 0 ||
        iconv(converter, nullptr, nullptr, &out_next, &out_left) == static_cast<std::size_t>(-1)) {
        return 0;
    }
    return out_capacity - out_left;
}

// The character one byte of the terminal's set stands for, if it is one
// character by itself.
std::optional<char32_t> character_of(iconv_t to_unicode, std::uint8_t byte) {
    const char in = static_cast<char>(byte);
    unsigned char out[8];
    if (convert(to_unicode, &in, 1, reinterpret_cast<char*>(out), sizeof out) != 4) {
        return std::nullopt;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// The terminal's one byte for a character, if its set has one.
std::optional<std::uint8_t> byte_of(iconv_t from_unicode, char32_t character) {
    const char in[4] = {
        static_cast<char>(character & 0xFF), static_cast<char>(character >> 8 & 0xFF),
        static_cast<char>(character >> 16 & 0xFF), static_cast<char>(character >> 24)};
    char out[8];
    if (convert(from_unicode, in, sizeof in, out, sizeof out) != 1) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(out[0]);
}

bool ascii_below_high_start(iconv_t to_unicode) {
    for (std::uint8_t byte = 0x20; byte < 0x7F; ++byte) {
        if (character_of(to_unicode, byte) != char32_t{byte}) {
            return false;
        }
    }
    return true;
}

void fill_tables(CharacterSet& set, iconv_t to_unicode, iconv_t from_unicode) {
    for (int i = 0; i < 128; ++i) {
        const auto byte = static_cast<std::uint8_t>(HIGH_START + i);
        const std::optional<char32_t> typed = character_of(to_unicode, byte);
        const std::optional<std::uint8_t> stored =
            typed ? glyphs::windows1252_byte(*typed) : std::nullopt;
        // A character below 0x80 would be a key of its own (a control, a letter).
        set.typed[i] = stored && *stored >= HIGH_START ? *stored : NO_BYTE;
        const std::optional<std::uint8_t> shown = byte_of(from_unicode, glyphs::byte_glyph(byte));
        set.shown[i] = shown && *shown >= HIGH_START ? *shown : STAND_IN;
    }
}

} // namespace

CharacterSet single_byte(const char* codeset) {
    CharacterSet set = ASCII;
    iconv_t to_unicode = iconv_open(UNICODE, codeset);
    iconv_t from_unicode = iconv_open(codeset, UNICODE);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure is the handle (iconv_t)-1
    const auto failed = reinterpret_cast<iconv_t>(-1);
    if (to_unicode != failed && from_unicode != failed && ascii_below_high_start(to_unicode)) {
        set.kind = Kind::single_byte;
        fill_tables(set, to_unicode, from_unicode);
    }
    if (to_unicode != failed) {
        iconv_close(to_unicode);
    }
    if (from_unicode != failed) {
        iconv_close(from_unicode);
    }
    return set;
}

CharacterSet of_locale() {
    char previous[256];
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::strncpy(previous, current != nullptr ? current : "C", sizeof previous - 1);
    previous[sizeof previous - 1] = '\0';
    char codeset[64] = "";
    const char* environment_locale = std::setlocale(LC_CTYPE, "");
    if (environment_locale != nullptr && std::strcmp(environment_locale, "C") != 0 &&
        std::strcmp(environment_locale, "POSIX") != 0) {
        std::strncpy(codeset, nl_langinfo(CODESET), sizeof codeset - 1);
    }
    std::setlocale(LC_CTYPE, previous);
    if (codeset[0] == '\0') {
        return ASCII;
    }
    if (names_utf8(codeset)) {
        return UTF8;
    }
    return single_byte(codeset);
}

} // namespace character_set

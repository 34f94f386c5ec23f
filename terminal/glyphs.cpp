/*
 * Translates between Windows-1252 bytes, Unicode characters and the bytes a terminal is sent. One
 * table of the characters for 0x80 to 0x9F serves both directions: drawing indexes it by byte,
 * typing searches it by character. Output for a UTF-8 terminal goes from byte to glyph to encoded
 * bytes, while the other sets get exactly one byte. No state is kept between calls, and results
 * are written without a terminating zero.
 */
#include "terminal/glyphs.h"

namespace glyphs {

namespace {

// The pictures of the control bytes 0 to 31; 0 shows as a blank.
constexpr char32_t CONTROL_PICTURES[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr std::uint8_t DELETE = 0x7F;
constexpr char32_t DELETE_PICTURE = U'\u2302';

// Windows-1252 bytes 0x80 to 0x9F; the rest of 0xA0..0xFF is Latin-1.
constexpr char32_t HIGH_CONTROLS[32] = {
    U'\u20AC',  SUBSTITUTE, U'\u201A', U'\u0192', U'\u201E', U'\u2026',  U'\u2020', U'\u2021',
    U'\u02C6',  U'\u2030',  U'\u0160', U'\u2039', U'\u0152', SUBSTITUTE, U'\u017D', SUBSTITUTE,
    SUBSTITUTE, U'\u2018',  U'\u2019', U'\u201C', U'\u201D', U'\u2022',  U'\u2013', U'\u2014',
    U'\u02DC',  U'\u2122',  U'\u0161', U'\u203A', U'\u0153', SUBSTITUTE, U'\u017E', U'\u0178',
};

constexpr std::uint8_t HIGH_CONTROLS_START = 0x80;
constexpr std::uint8_t LATIN1_START = 0xA0;

} // namespace

char32_t byte_glyph(std::uint8_t byte) {
    if (byte < 0x20) {
        return CONTROL_PICTURES[byte];
    }
    if (byte == DELETE) {
        return DELETE_PICTURE;
    }
    // Byte 0x99, for example, takes entry 0x19 (25), the trade mark sign U+2122.
    if (byte >= HIGH_CONTROLS_START && byte < LATIN1_START) {
        return HIGH_CONTROLS[byte - HIGH_CONTROLS_START];
    }
    return byte; // ASCII and Latin-1 are their own code points
}

// Does not undo the control pictures: U+263A, drawn for byte 1, gives none. U+2022 is drawn for
// both 7 and 0x95, and gives 0x95.
std::optional<std::uint8_t> windows1252_byte(char32_t code_point) {
    if (code_point < HIGH_CONTROLS_START || (code_point >= LATIN1_START && code_point <= 0xFF)) {
        return static_cast<std::uint8_t>(code_point);
    }
    // Must come before the search, which would otherwise stop at the first substitute entry and
    // answer 0x81.
    if (code_point == SUBSTITUTE) {
        return std::nullopt; // stands for five bytes, so for none
    }
    for (std::uint8_t i = 0; i < 32; ++i) {
        if (HIGH_CONTROLS[i] == code_point) {
            return static_cast<std::uint8_t>(HIGH_CONTROLS_START + i);
        }
    }
    return std::nullopt;
}

std::size_t encode_utf8(char32_t code_point, char* out) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (code_point < 0x80) {
        out[0] = byte(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = byte(0xC0 | (code_point >> 6));
        out[1] = byte(0x80 | (code_point & 0x3F));
        return 2;
    }
    // The euro sign U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
    if (code_point < 0x10000) {
        out[0] = byte(0xE0 | (code_point >> 12));
        out[1] = byte(0x80 | ((code_point >> 6) & 0x3F));
        out[2] = byte(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | (code_point >> 18));
    out[1] = byte(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = byte(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = byte(0x80 | (code_point & 0x3F));
    return 4;
}

std::size_t terminal_glyph(std::uint8_t byte, bool utf8, char* out) {
    if (utf8) {
        return encode_utf8(byte_glyph(byte), out);
    }
    if (byte == 0) {
        out[0] = ' ';
    } else if (byte >= 0x20 && byte < DELETE) {
        out[0] = static_cast<char>(byte);
    } else {
        out[0] = '?';
    }
    return 1;
}

std::size_t terminal_glyph(std::uint8_t byte, const character_set::CharacterSet& set, char* out) {
    // The tables of the ASCII and UTF-8 sets are all zero, so only a single-byte set may reach the
    // look-up. The lower bound also keeps the index within 0 to 127. Low bytes of a single-byte
    // set take the ASCII path, so its control bytes other than 0 show as "?".
    if (set.kind != character_set::Kind::single_byte || byte < character_set::HIGH_START) {
        return terminal_glyph(byte, set.kind == character_set::Kind::utf8, out);
    }
    out[0] = static_cast<char>(set.shown[byte - character_set::HIGH_START]);
    return 1;
}

} // namespace glyphs

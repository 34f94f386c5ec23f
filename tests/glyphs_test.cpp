/*
 * Checks the glyph functions over the whole byte range: the character a byte is drawn as, its
 * UTF-8 form, the bytes sent to a terminal, and the way back from a character to a byte. Expected
 * printable characters come from a generated table, so they don't depend on the code under test.
 * The tests share no state and can run in any order. Byte loops count in int, because a
 * std::uint8_t counter would wrap from 0xFF to 0 and not end.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/glyphs.h"
#include "tests/generated/windows1252_table.h"

namespace {

// Python's cp1252 codec, as an independent reference: the code point of a
// byte, or none where the set leaves the byte undefined.
std::optional<char32_t> reference_windows1252(std::uint8_t byte) {
    const std::int32_t code_point = PYTHON_CP1252[byte];
    // The sign has to be tested before the cast, which would turn -1 into the code point
    // 0xFFFFFFFF.
    if (code_point < 0) {
        return std::nullopt;
    }
    return static_cast<char32_t>(code_point);
}

bool undefined(int byte) {
    return !reference_windows1252(static_cast<std::uint8_t>(byte)).has_value();
}

std::string utf8(char32_t code_point) {
    char bytes[4];
    // The returned length bounds the string, as nothing here terminates the buffer; the encoder
    // has filled it by the time the constructor copies.
    return std::string(bytes, glyphs::encode_utf8(code_point, bytes));
}

TEST(Glyphs, PrintableBytesAreTheirWindows1252Characters) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        // 0x7F has a picture of its own, checked with the control bytes.
        if (byte == 0x7F || undefined(byte)) {
            continue;
        }
        SCOPED_TRACE(byte);
        const std::optional<char32_t> reference =
            reference_windows1252(static_cast<std::uint8_t>(byte));
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(glyphs::byte_glyph(static_cast<std::uint8_t>(byte)), *reference);
    }
}

// The substitute is no character a defined byte shows (a blank among them),
// and no control code point (NoByteIsDrawnAsAControlCodePoint).
TEST(Glyphs, TheUndefinedBytesShareOneVisibleSubstitute) {
    int undefined_bytes = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (undefined(byte)) {
            EXPECT_EQ(glyphs::byte_glyph(static_cast<std::uint8_t>(byte)), glyphs::SUBSTITUTE)
                << byte;
            ++undefined_bytes;
        }
    }
    // Without this count, a table with no undefined entry would let the loop above pass unchecked.
    EXPECT_EQ(undefined_bytes, 5) << "the reference leaves five bytes undefined";
    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (byte >= 0x80 && undefined(byte)) {
            continue;
        }
        EXPECT_NE(glyphs::byte_glyph(static_cast<std::uint8_t>(byte)), glyphs::SUBSTITUTE) << byte;
    }
}

TEST(Glyphs, ControlBytesAreThePcPictures) {
    const std::u32string pictures = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    for (int byte = 1; byte < 32; ++byte) {
        // The string starts at byte 1, so byte 1 is at index 0 and byte 31 at index 30.
        EXPECT_EQ(glyphs::byte_glyph(static_cast<std::uint8_t>(byte)), pictures.at(byte - 1))
            << byte;
    }
    EXPECT_EQ(glyphs::byte_glyph(0), U' ');
    EXPECT_EQ(glyphs::byte_glyph(0x7F), U'⌂');
}

TEST(Glyphs, NoByteIsDrawnAsAControlCodePoint) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const char32_t glyph = glyphs::byte_glyph(static_cast<std::uint8_t>(byte));
        EXPECT_GE(glyph, U' ') << byte;
        EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << byte;
        // Surrogates have no valid UTF-8 encoding.
        EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF) << byte;
    }
}

TEST(Glyphs, TerminalBytesAreUtf8OrTheAsciiSubset) {
    char out[4];
    for (int byte = 0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const auto value = static_cast<std::uint8_t>(byte);
        const std::string unicode(out, glyphs::terminal_glyph(value, true, out));
        EXPECT_EQ(unicode, utf8(glyphs::byte_glyph(value)));
        // Without Unicode one byte comes out, so 0x7F gives '?' here, not its picture.
        ASSERT_EQ(glyphs::terminal_glyph(value, false, out), 1u);
        const char expected = byte == 0                       ? ' '
                              : (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte)
                                                              : '?';
        EXPECT_EQ(out[0], expected);
    }
}

TEST(Glyphs, Utf8EncodingOfEveryLength) {
    EXPECT_EQ(utf8(U'A'), "A");
    EXPECT_EQ(utf8(U'\u00E9'), "\xc3\xa9");
    // The last code point that fits two bytes: all eleven payload bits are set.
    EXPECT_EQ(utf8(U'\u07FF'), "\xdf\xbf");
    EXPECT_EQ(utf8(U'\u20AC'), "\xe2\x82\xac");
    EXPECT_EQ(utf8(U'\uFFFD'), "\xef\xbf\xbd");
    EXPECT_EQ(utf8(U'\U0001F600'), "\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8(U'\U0010FFFF'), "\xf4\x8f\xbf\xbf");
}

TEST(Glyphs, CharactersMapBackToTheirWindows1252Byte) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (byte < 0x20 || byte == 0x7F || undefined(byte)) {
            continue;
        }
        const auto value = static_cast<std::uint8_t>(byte);
        // An empty optional compares unequal to a value, so a missing mapping fails here too.
        EXPECT_EQ(glyphs::windows1252_byte(glyphs::byte_glyph(value)), value) << byte;
    }
    // Code points, not bytes: byte 0x80 is U+20AC, so U+0080 has no byte.
    for (char32_t c1 = 0x80; c1 <= 0x9F; ++c1) {
        EXPECT_FALSE(glyphs::windows1252_byte(c1).has_value()) << static_cast<std::uint32_t>(c1);
    }
    // A tab maps to its own code, although byte 9 is drawn as ○.
    EXPECT_EQ(glyphs::windows1252_byte(U'\t'), 9);
    EXPECT_FALSE(glyphs::windows1252_byte(glyphs::SUBSTITUTE).has_value());
    EXPECT_FALSE(glyphs::windows1252_byte(U'☺').has_value());
    EXPECT_FALSE(glyphs::windows1252_byte(U'\u0100').has_value());
    EXPECT_FALSE(glyphs::windows1252_byte(U'\U0001F600').has_value());
}

} // namespace

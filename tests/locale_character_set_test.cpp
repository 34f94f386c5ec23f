// The tables of a terminal's single-byte set, through the C library's own
// conversion. The GNU C library converts single-byte sets by modules of
// its own (gconv), which a cross build's C library, run under qemu, may
// lack: a test of a set it cannot convert says so and is skipped.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <string>

#include "platform/posix/locale_character_set.h"

namespace {

using character_set::Kind;

std::uint8_t typed(const character_set::CharacterSet& set, int byte) {
    return set.typed[byte - 0x80];
}

std::uint8_t shown(const character_set::CharacterSet& set, int byte) {
    return set.shown[byte - 0x80];
}

bool iconv_has(const char* codeset) {
    iconv_t converter = iconv_open("UCS-4LE", codeset);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure is the handle (iconv_t)-1
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv_close(converter);
    return true;
}

TEST(LocaleCharacterSet, Latin1SharesTheUpperHalfOfWindows1252) {
    if (!iconv_has("ISO-8859-1")) {
        GTEST_SKIP() << "this C library has no ISO-8859-1 conversion";
    }
    const character_set::CharacterSet set = character_set::single_byte("ISO-8859-1");
    ASSERT_EQ(set.kind, Kind::single_byte);
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(typed(set, byte), byte);
        EXPECT_EQ(shown(set, byte), byte);
    }
    for (int byte = 0x80; byte < 0xA0; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(typed(set, byte), character_set::NO_BYTE) << "a C1 control is no character";
        EXPECT_EQ(shown(set, byte), '?') << "Windows-1252's euro sign, dashes... Latin-1 lacks";
    }
}

TEST(LocaleCharacterSet, Latin9HasTheEuroSignWhereLatin1HasTheCurrencySign) {
    if (!iconv_has("ISO-8859-15")) {
        GTEST_SKIP() << "this C library has no ISO-8859-15 conversion";
    }
    const character_set::CharacterSet set = character_set::single_byte("ISO-8859-15");
    ASSERT_EQ(set.kind, Kind::single_byte);
    EXPECT_EQ(typed(set, 0xA4), 0x80); // the euro sign
    EXPECT_EQ(shown(set, 0x80), 0xA4);
    EXPECT_EQ(typed(set, 0xBC), 0x8C); // the ligature OE
    EXPECT_EQ(shown(set, 0xA4), '?');  // the currency sign: not in ISO-8859-15
    EXPECT_EQ(typed(set, 0xE9), 0xE9);
    EXPECT_EQ(shown(set, 0xE9), 0xE9);
}

TEST(LocaleCharacterSet, ASetIconvCannotConvertIsAscii) {
    EXPECT_EQ(character_set::single_byte("NO-SUCH-CHARACTER-SET").kind, Kind::ascii);
}

TEST(LocaleCharacterSet, TheCLocaleIsAsciiAndTheProgramsOwnLocaleStays) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
    EXPECT_EQ(character_set::of_locale().kind, Kind::ascii);
    ASSERT_EQ(setenv("LC_ALL", "POSIX", 1), 0);
    EXPECT_EQ(character_set::of_locale().kind, Kind::ascii);
    unsetenv("LC_ALL");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

} // namespace

// The character set of the terminal's locale, through the C library's own
// conversion (nl_langinfo and iconv), looked up once at start-up.
#pragma once

#include "terminal/character_set.h"

namespace character_set {

// The tables of a single-byte set named as nl_langinfo(CODESET) names it.
// A set iconv cannot convert, or one whose bytes below 0x80 are not ASCII,
// is taken as ASCII. (A set of several bytes a character has no byte of
// its own for most characters: it keeps the few it has.)
CharacterSet single_byte(const char* codeset);

// The set of the locale the environment names for LC_CTYPE: UTF-8, ASCII
// for the C and POSIX locales and one that cannot be loaded, or a
// single-byte set. Leaves the program's own locale as it was.
CharacterSet of_locale();

} // namespace character_set

// Tokens of the number syntax and what each reads as, for the tests of the
// syntax itself and of read_integer, which reads its tokens from a line.
#pragma once

#include <cstdint>

struct NumberToken {
    const char* token;
    bool valid;
    std::int32_t value; // 0 for an invalid token
};

inline constexpr NumberToken NUMBER_TOKENS[] = {
    // Decimal, with a sign and leading zeros.
    {"42", true, 42},
    {"+42", true, 42},
    {"0042", true, 42},
    {"-7", true, -7},
    {"0", true, 0},
    {"-0", true, 0},
    {"000", true, 0},
    {"0000000000000000000000000000000000000000002147483647", true, 2147483647},
    // Hexadecimal ($, x, 0x), binary (%) and octal (&), in either case.
    {"$1F", true, 31},
    {"$1f", true, 31},
    {"x1F", true, 31},
    {"X1f", true, 31},
    {"0x1f", true, 31},
    {"0X1F", true, 31},
    // Every lower-case digit, each alone after every prefix form, and the
    // bytes beside a and f.
    {"$a", true, 10},
    {"xb", true, 11},
    {"Xc", true, 12},
    {"0xd", true, 13},
    {"0Xe", true, 14},
    {"-$f", true, -15},
    {"$abcdef", true, 11259375},
    {"$`", false, 0},
    {"$g", false, 0},
    {"%101", true, 5},
    {"&17", true, 15},
    {"-$10", true, -16},
    {"-x7fffffff", true, -2147483647},
    {"+%0", true, 0},
    {"$0000000000000000000001", true, 1},
    // The 32-bit limits: decimal is signed, the other bases wrap.
    {"2147483647", true, 2147483647},
    {"-2147483648", true, INT32_MIN},
    {"$FFFFFFFF", true, -1},
    {"$80000000", true, INT32_MIN},
    {"%11111111111111111111111111111111", true, -1},
    {"&37777777777", true, -1},
    {"-$FFFFFFFF", true, 1},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"$100000000", false, 0},
    {"%111111111111111111111111111111111", false, 0},
    {"&40000000000", false, 0},
    {"99999999999999999999", false, 0},
    // A sign or a base without digits.
    {"-", false, 0},
    {"+", false, 0},
    {"$", false, 0},
    {"%", false, 0},
    {"&", false, 0},
    {"x", false, 0},
    {"X", false, 0},
    {"0x", false, 0},
    {"0X", false, 0},
    {"-$", false, 0},
    {"+0x", false, 0},
    // Digits the base lacks, and anything else after or between them.
    {"12abc", false, 0},
    {"1.5", false, 0},
    {"1,5", false, 0},
    {"1e3", false, 0},
    {"%12", false, 0},
    {"&8", false, 0},
    {"$G", false, 0},
    {"--5", false, 0},
    {"+-5", false, 0},
    {"$-5", false, 0},
    {"00x5", false, 0},
    {"$$1", false, 0},
    {"0x0x1", false, 0},
    {"5-", false, 0},
    {"\xe0", false, 0},
    // A first byte just beside a sign, a prefix or a digit, or past ASCII.
    {"!101", false, 0}, // the first byte above a blank
    {"#101", false, 0}, // just below $
    {"'17", false, 0},  // just above &
    {"*5", false, 0},   // just below +
    {",5", false, 0},   // between + and -
    {".5", false, 0},   // just above -
    {"/5", false, 0},   // just below 0
    {":5", false, 0},   // just above 9
    {"w5", false, 0},   // just below x
    {"y5", false, 0},   // just above x
    {"W5", false, 0},
    {"Y5", false, 0},
    {"\2005", false, 0}, // 0x80, then 5 (an octal escape ends after three digits)
    {"\3775", false, 0}, // 0xFF, then 5
};

#include <gtest/gtest.h>

#include <string>

#include "number_syntax.h"

namespace {

ParsedNumber parse(const std::string& token) {
    return parse_number(reinterpret_cast<const std::uint8_t*>(token.data()),
                        static_cast<int>(token.size()));
}

struct ValidCase {
    const char* token;
    std::int32_t value;
};

const ValidCase VALID[] = {
    {"42", 42},
    {"+42", 42},
    {"0042", 42},
    {"-7", -7},
    {"0", 0},
    {"-0", 0},
    {"000", 0},
    {"$1F", 31},
    {"$1f", 31},
    {"x1F", 31},
    {"X1f", 31},
    {"0x1f", 31},
    {"0X1F", 31},
    {"%101", 5},
    {"&17", 15},
    {"-$10", -16},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$80000000", INT32_MIN},
    {"%11111111111111111111111111111111", -1},
    {"&37777777777", -1},
    {"-$FFFFFFFF", 1},
    {"$0000000000000000000001", 1},
    {"0000000000000000000000000000000000000000002147483647", 2147483647},
    {"-x7fffffff", -2147483647},
    {"+%0", 0},
};

TEST(NumberSyntax, ValidTokensGiveTheirValue) {
    for (const ValidCase& c : VALID) {
        const ParsedNumber number = parse(c.token);
        EXPECT_TRUE(number.valid) << c.token;
        EXPECT_EQ(number.value, c.value) << c.token;
    }
}

const char* const INVALID[] = {
    "2147483648",
    "-2147483649",
    "$100000000",
    "%111111111111111111111111111111111",
    "&40000000000",
    "99999999999999999999",
    "-",
    "+",
    "$",
    "%",
    "&",
    "x",
    "X",
    "0x",
    "0X",
    "-$",
    "+0x",
    "12abc",
    "1.5",
    "1,5",
    "1e3",
    "%12",
    "&8",
    "$G",
    "--5",
    "+-5",
    "$-5",
    "00x5",
    "$$1",
    "0x0x1",
    "5-",
    "\xe0",
};

TEST(NumberSyntax, InvalidTokensGiveZero) {
    for (const char* token : INVALID) {
        const ParsedNumber number = parse(token);
        EXPECT_FALSE(number.valid) << token;
        EXPECT_EQ(number.value, 0) << token;
    }
}

} // namespace

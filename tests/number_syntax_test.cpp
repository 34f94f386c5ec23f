/*
 * Runs parse_number over each row of NUMBER_TOKENS and compares both the valid flag and the value,
 * so a rejected token must also come back with the value 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/number_syntax.h"
#include "tests/number_tokens.h"

namespace {

using namespace number_syntax;

ParsedNumber parse(const std::string& token) {
    return parse_number(reinterpret_cast<const std::uint8_t*>(token.data()),
                        static_cast<int>(token.size()));
}

TEST(NumberSyntax, EveryTokenGivesItsValueOrIsInvalid) {
    for (const NumberToken& c : NUMBER_TOKENS) {
        const ParsedNumber number = parse(c.token);
        EXPECT_EQ(number.valid, c.valid) << c.token;
        EXPECT_EQ(number.value, c.value) << c.token;
    }
}

} // namespace

#include "console/number_syntax.h"

namespace number_syntax {

namespace {

constexpr std::uint64_t DECIMAL_LIMIT = 2147483647;          // the largest positive int32
constexpr std::uint64_t NEGATIVE_DECIMAL_LIMIT = 2147483648; // its negative counterpart
constexpr std::uint64_t PATTERN_LIMIT = 4294967295;          // any 32-bit pattern

// The value of a digit byte in any base up to 16, or 16 for a non-digit.
unsigned digit_value(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    return 16;
}

bool is_x(std::uint8_t byte) {
    return byte == 'x' || byte == 'X';
}

} // namespace

ParsedNumber parse_number(const std::uint8_t* token, int length) {
    constexpr ParsedNumber INVALID{false, 0};
    int at = 0;

    bool negative = false;
    if (at < length && (token[at] == '+' || token[at] == '-')) {
        negative = token[at] == '-';
        ++at;
    }

    unsigned base = 10;
    if (at < length) {
        if (token[at] == '$' || is_x(token[at])) {
            base = 16;
            ++at;
        } else if (token[at] == '%') {
            base = 2;
            ++at;
        } else if (token[at] == '&') {
            base = 8;
            ++at;
        } else if (token[at] == '0' && at + 1 < length && is_x(token[at + 1])) {
            base = 16;
            at += 2;
        }
    }

    if (at == length) {
        return INVALID; // a sign or a prefix with no digit after it
    }
    // Leading zeros add nothing; the last byte stays, so "000" is the digit 0.
    while (at < length - 1 && token[at] == '0') {
        ++at;
    }

    const std::uint64_t limit = base != 10 ? PATTERN_LIMIT
                                : negative ? NEGATIVE_DECIMAL_LIMIT
                                           : DECIMAL_LIMIT;
    std::uint64_t magnitude = 0; // 0..limit, checked after every digit
    for (; at < length; ++at) {
        const unsigned digit = digit_value(token[at]);
        if (digit >= base) {
            return INVALID;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) {
            return INVALID;
        }
    }

    // The magnitude's 32-bit pattern, negated modulo 2^32 for a minus sign.
    std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    if (negative) {
        pattern = 0u - pattern;
    }
    return {true, static_cast<std::int32_t>(pattern)};
}

} // namespace number_syntax

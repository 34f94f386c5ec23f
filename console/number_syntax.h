// The number syntax of read_integer: an optional sign, an optional base
// prefix ($, x, X, 0x, 0X for 16, % for 2, & for 8), then digits.
#pragma once

#include <cstdint>

namespace number_syntax {

struct ParsedNumber {
    bool valid;
    std::int32_t value; // 0 when not valid
};

ParsedNumber parse_number(const std::uint8_t* token, int length);

} // namespace number_syntax

// Any byte string, taken as a token, must give exactly what a slow and
// plain reading of the number syntax gives: the value for a valid token,
// 0 and no validity for any other. The same bytes typed on a line and read
// by read_integer must give the same value and leave 106 pending exactly
// for an invalid token.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/number_syntax.h"
#include "console/run_time.h"
#include "platform/memory/memory_console.h"

namespace {

using namespace console;
using namespace number_syntax;
using namespace run_time;

struct Expected {
    bool valid;
    std::int32_t value;
};

// The value of one digit character, or -1 when it is none in base 16.
int reference_digit(char c) {
    const std::string digits = "0123456789abcdef";
    const std::string upper = "0123456789ABCDEF";
    std::size_t at = digits.find(c);
    if (at == std::string::npos) {
        at = upper.find(c);
    }
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Reads the token as a string, peeling off each part in turn, and computes
// the magnitude in 128 bits after dropping the leading zeros, so that no
// digit count the syntax allows can overflow it.
Expected reference(const std::string& token) {
    constexpr Expected INVALID{false, 0};
    std::string rest = token;
    bool negative = false;
    if (starts_with(rest, "+") || starts_with(rest, "-")) {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    int base = 10;
    if (starts_with(rest, "$") || starts_with(rest, "x") || starts_with(rest, "X")) {
        base = 16;
        rest.erase(0, 1);
    } else if (starts_with(rest, "%")) {
        base = 2;
        rest.erase(0, 1);
    } else if (starts_with(rest, "&")) {
        base = 8;
        rest.erase(0, 1);
    } else if (starts_with(rest, "0x") || starts_with(rest, "0X")) {
        base = 16;
        rest.erase(0, 2);
    }
    if (rest.empty()) {
        return INVALID;
    }
    for (const char c : rest) {
        const int digit = reference_digit(c);
        if (digit < 0 || digit >= base) {
            return INVALID;
        }
    }
    const std::size_t first_significant = rest.find_first_not_of('0');
    const std::string significant =
        first_significant == std::string::npos ? "" : rest.substr(first_significant);
    if (significant.size() > 32) {
        return INVALID; // more than 32 significant digits exceed 2^32 in any base
    }
    unsigned __int128 magnitude = 0;
    for (const char c : significant) {
        magnitude =
            magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(reference_digit(c));
    }
    const unsigned __int128 limit = base != 10 ? 0xFFFFFFFFull
                                    : negative ? 0x80000000ull
                                               : 0x7FFFFFFFull;
    if (magnitude > limit) {
        return INVALID;
    }
    // The 32-bit pattern of plus or minus the magnitude, read as signed.
    const __int128 signed_value =
        negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    const __int128 modulus = static_cast<__int128>(1) << 32;
    __int128 pattern = signed_value % modulus;
    if (pattern < 0) {
        pattern += modulus;
    }
    if (pattern >= modulus / 2) {
        pattern -= modulus;
    }
    return {true, static_cast<std::int32_t>(pattern)};
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

void check_parse(const std::string& token, const Expected& expected) {
    const ParsedNumber parsed = parse_number(reinterpret_cast<const std::uint8_t*>(token.data()),
                                             static_cast<int>(token.size()));
    if (parsed.valid != expected.valid) {
        finding("parse_number disagrees on validity");
    }
    if (parsed.value != expected.value) {
        finding("parse_number gives another value");
    }
}

// Bytes that the line editor takes as editing keys rather than text.
bool editing_key(unsigned char byte) {
    return byte == 8 || byte == 13 || byte == 19 || byte == 25 || byte == 26 || byte == 27;
}

// The line as typed: the input less its editing keys, at most one line's worth.
std::string typed_line(const std::string& input) {
    std::string line;
    for (const char c : input) {
        if (!editing_key(static_cast<unsigned char>(c)) && line.size() < MAX_LINE_BYTES) {
            line.push_back(c);
        }
    }
    return line;
}

// The first token of a line: blanks and control bytes separate tokens.
std::string first_token(const std::string& line) {
    std::string token;
    std::size_t at = 0;
    while (at < line.size() && static_cast<unsigned char>(line[at]) <= ' ') {
        ++at;
    }
    while (at < line.size() && static_cast<unsigned char>(line[at]) > ' ') {
        token.push_back(line[at++]);
    }
    return token;
}

void check_read_integer(const std::string& input) {
    const std::string line = typed_line(input);
    const std::string token = first_token(line);
    memory_console::Setup setup;
    memory_console::reset(setup);
    set_io_error(0);
    console::setup();
    memory_console::type(line);
    memory_console::type("\r");
    memory_console::end_input();
    std::int32_t value = 0;
    const int status = memory_console::run([&] { value = read_integer(); });
    if (token.empty()) {
        // A line of blanks asks for another, and the input has ended.
        if (status != ERROR_END_OF_INPUT) {
            finding("a line without a token did not end at the end of input");
        }
        return;
    }
    if (status != 0) {
        finding("read_integer stopped on a line with a token");
    }
    const Expected expected = reference(token);
    if (value != expected.value) {
        finding("read_integer gives another value");
    }
    if (pending_io_error() != (expected.valid ? 0 : ERROR_INVALID_NUMBER)) {
        finding("read_integer leaves the wrong pending error");
    }
    set_io_error(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MAX_TOKEN_BYTES) {
        return 0; // no token is longer
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    check_parse(input, reference(input));
    check_read_integer(input);
    return 0;
}

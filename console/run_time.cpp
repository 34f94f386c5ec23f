#include "console/run_time.h"

#include <charconv>
#include <cstddef>

#include "platform/platform.h"

namespace run_time {

namespace {

// The state of the checks and the stop.
struct RunTime {
    std::uint16_t io_error; // the pending I/O error number, 0 for none
    HeldOutputHook pass_on_held_output;
};

RunTime state{};

// The call instruction itself, not the one after it: a call that never
// returns may be the last instruction of its function. On 32-bit ARM the
// lowest bit of a return address marks Thumb code and is no part of the
// address. No call instruction is shorter than two bytes, so one byte
// before the return address with that bit cleared lies inside the call on
// every architecture.
const void* call_site(const void* return_address) {
    const auto address = reinterpret_cast<std::uintptr_t>(return_address);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the place is reckoned as a number, on purpose
    return reinterpret_cast<const void*>((address & ~std::uintptr_t{1}) - 1);
}

// Appends the decimal digits of a number, with no sign, zeros or blanks.
std::size_t put_decimal(char* out, std::uint16_t number) {
    constexpr std::size_t MOST_DIGITS = 5; // 65535
    const std::to_chars_result end = std::to_chars(out, out + MOST_DIGITS, number);
    return static_cast<std::size_t>(end.ptr - out);
}

// Appends exactly 8 upper-case hexadecimal digits.
std::size_t put_hex8(char* out, std::uint32_t value) {
    constexpr char HEX[] = "0123456789ABCDEF";
    for (int i = 7; i >= 0; --i) {
        out[i] = HEX[value & 0xF];
        value >>= 4;
    }
    return 8;
}

std::size_t put_text(char* out, const char* text) {
    std::size_t count = 0;
    while (text[count] != '\0') {
        out[count] = text[count];
        ++count;
    }
    return count;
}

// The three report lines, each written with one plain write; the first
// write that fails drops the rest.
void write_report(std::uint16_t number, std::uint32_t place) {
    char line[48];
    std::size_t length = put_text(line, "Runtime error ");
    length += put_decimal(line + length, number);
    length += put_text(line + length, " at $");
    length += put_hex8(line + length, place);
    length += put_text(line + length, "\r\n");
    if (!platform::write_stdout(line, length)) {
        return;
    }
    length = put_text(line, "  $");
    length += put_hex8(line + length, place);
    length += put_text(line + length, "\r\n");
    if (!platform::write_stdout(line, length)) {
        return;
    }
    platform::write_stdout("\r\n", 2);
}

// The stop, with an explicit code address as the place of the failure.
[[noreturn]] void stop_at(std::uint16_t number, const void* place) {
    write_report(number, platform::code_place(place));
    if (state.pass_on_held_output != nullptr) {
        state.pass_on_held_output();
    }
    platform::exit_process(number);
}

} // namespace

void stop_out_of_range() {
    stop_at(ERROR_RANGE, call_site(__builtin_return_address(0)));
}

[[gnu::noinline]] void check_io() {
    const std::uint16_t number = state.io_error;
    if (number != 0) {
        state.io_error = 0;
        stop_at(number, call_site(__builtin_return_address(0)));
    }
}

[[gnu::noinline]] void run_time_stop(std::uint16_t number) {
    stop_at(number, call_site(__builtin_return_address(0)));
}

void on_stop_pass_on(HeldOutputHook pass_on_held_output) {
    state.pass_on_held_output = pass_on_held_output;
}

void set_io_error(std::uint16_t number) {
    state.io_error = number;
}

std::uint16_t pending_io_error() {
    return state.io_error;
}

} // namespace run_time

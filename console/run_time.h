// The checks that guard every number and every console operation, and the
// run-time stop that ends the program when one of them fails.
#pragma once

#include <cstdint>

namespace run_time {

// Stop 201, with the call of this function as the place: the failure path
// of check_range16, which every caller compiles in where its check stands.
[[noreturn, gnu::cold, gnu::noinline]] void stop_out_of_range();

// A 32-bit value on its way into a 16-bit variable: gives its low 16 bits,
// or ends the program with stop 201 when it lies outside -32768..32767.
//
// The comparison is compiled into the caller, always, so that it costs a
// compare and a branch that is never taken; the place of a failure is then
// the call of stop_out_of_range inside the function that ran the check. For
// that place to stay its own:
//  - the optimiser must not merge the failure calls of several checks into
//    one (the flags that keep GCC and clang from it are set for every user
//    of this header on the qv_console target, console/CMakeLists.txt);
//  - a function that owns a check that can fail is defined [[gnu::noinline]]
//    wherever a caller could absorb it, so that it stays the outermost
//    frame that addr2line -f -i shows for the place.
[[gnu::always_inline]] inline std::int16_t check_range16(std::int32_t value) {
    constexpr std::uint32_t OFFSET = 32768; // maps -32768..32767 onto 0..65535
    constexpr std::uint32_t SPAN = 65535;
    if (static_cast<std::uint32_t>(value) + OFFSET > SPAN) [[unlikely]] {
        stop_out_of_range();
    }
    return static_cast<std::int16_t>(value);
}

// Ends the program with the pending I/O error number, if one is set.
void check_io();

// Writes the stop report to standard output, passes on held console output
// and ends the process with the number as exit status. The place in the
// report is the code that called it.
[[noreturn]] void run_time_stop(std::uint16_t number);

// What the stop calls, after its report, to pass on output the console
// layer still holds; the layer registers it when it is set up. Until then
// there is nothing to pass on.
using HeldOutputHook = void (*)();
void on_stop_pass_on(HeldOutputHook pass_on_held_output);

// The pending I/O error number, 0 for none; set by a failed console operation.
void set_io_error(std::uint16_t number);
std::uint16_t pending_io_error();

// Error numbers the system can stop with.
inline constexpr std::uint16_t ERROR_END_OF_INPUT = 100;
inline constexpr std::uint16_t ERROR_WRITE_FAILED = 101; // a write the output did not take
inline constexpr std::uint16_t ERROR_INVALID_NUMBER = 106;
inline constexpr std::uint16_t ERROR_RANGE = 201;

} // namespace run_time

// The checks that guard every number and every console operation, and the
// run-time stop that ends the program when one of them fails.
#pragma once

#include <cstdint>

// A 32-bit value on its way into a 16-bit variable: gives its low 16 bits,
// or ends the program with stop 201 when it lies outside -32768..32767.
std::int16_t check_range16(std::int32_t value);

// Ends the program with the pending I/O error number, if one is set.
void check_io();

// Writes the stop report to standard output, passes on held console output
// and ends the process with the number as exit status. The place in the
// report is the code that called run_time_stop.
[[noreturn]] void run_time_stop(std::uint16_t number);

// The same, naming an explicit code address as the place of the failure.
[[noreturn]] void run_time_stop_at(std::uint16_t number, const void* place);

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
inline constexpr std::uint16_t ERROR_INVALID_NUMBER = 106;
inline constexpr std::uint16_t ERROR_RANGE = 201;

// The seam between the console layer and the machine it runs on.
//
// The console layer keeps its own window, cursor and buffers and applies the
// console-write rules itself; a platform only has to do what a text console
// can do: tell its window at start-up, clear it, place the cursor, put one
// byte into the cell at the cursor, scroll the window up one row, and hand
// over the next key press. One implementation is linked into each program,
// each in a folder of its own beside this header: the POSIX terminal
// (posix/), the Windows console (windows/), the terminal of the browser page
// (web/), or the in-memory console of the tests (memory/). The types the
// seam's functions take and give are in types.h, for the code beside the
// platforms (terminal/) that works with them but must call none of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace platform {

// Takes over standard input and output; called once, before anything else.
Console open();

// Cell operations, all in the start-up attribute, inside the window only.
void clear(std::uint8_t attribute);
void set_cursor(Position cursor);
void put(std::uint8_t byte, std::uint8_t attribute); // the cell at the cursor, no interpretation
void scroll_up(std::uint8_t attribute);

// Byte-stream output: one shown byte as it is.
void pass_byte(std::uint8_t byte);

// Ends one console operation: whatever it drew reaches the screen, and the
// visible cursor stands where the last set_cursor put it. Answers whether
// the output took all of it: false when a write of the operation failed
// (output to a full disk, a closed handle), which the console layer turns
// into its pending I/O error.
[[nodiscard]] bool flush();

// Blocks until a key is pressed, without using the processor meanwhile.
Key next_key();

// One plain write to standard output, outside the console layer.
// Answers whether every byte was written.
bool write_stdout(const char* bytes, std::size_t count);

// Where a code address lies in the program file, as a debugger's address
// tools expect it (addr2line -e <program> 0x...).
std::uint32_t code_place(const void* address);

// Gives the console back as it was found and ends the process.
[[noreturn]] void exit_process(int status);

} // namespace platform

// The seam between the console layer and the machine it runs on.
//
// The console layer keeps its own window, cursor and buffers and applies the
// console-write rules itself; a platform only has to do what a text console
// can do: tell its window at start-up, clear it, place the cursor, put one
// byte into the cell at the cursor, scroll the window up one row, and hand
// over the next key press. One implementation is linked into each program,
// each in a folder of its own beside this header: the POSIX terminal
// (posix/), the Windows console (windows/), the terminal of the browser page
// (web/), or the in-memory console of the tests (memory/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A cell position in the console's own coordinates, counted from 1.
struct Position {
    std::uint32_t column;
    std::uint32_t row;
};

struct Window {
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t right;
    std::uint32_t bottom;
};

struct Console {
    Window window;
    Position cursor;
    std::uint8_t attribute;
    // False when output is a byte stream (a file or a pipe) rather than a
    // grid of cells: the layer then hands every byte it shows to pass_byte
    // unchanged, controls included, and none of the cell operations is used.
    bool cells;
};

struct Key {
    enum class Kind : std::uint8_t {
        character,    // code is the byte the key gives
        extended,     // code is the key's PC extended code (Left 75, Home 71...)
        end_of_input, // no key will ever come: the input was closed
    };
    Kind kind;
    std::uint8_t code;
};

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

// An in-memory console behind the platform seam: a grid of cells with
// attributes, a cursor, and a scripted queue of key presses. The tests and
// the fuzz targets link it in place of a real terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace memory_console {

struct Setup {
    // The whole screen buffer; the window may be a part of it.
    std::uint32_t columns = 80;
    std::uint32_t rows = 25;
    platform::Window window{1, 1, 80, 25};
    platform::Position cursor{1, 1};
    std::uint8_t attribute = 0x07;
    // What every cell holds before the run, so that a change shows.
    std::uint8_t fill = ' ';
    std::uint8_t fill_attribute = 0x07;
    bool cells = true;
};

// Thrown by next_key when the script has no key left and no end of input:
// the program is waiting for the user at that point.
struct Waiting {};

// Thrown by exit_process.
struct Ended {
    int status;
};

void reset(const Setup& setup);

// Scripted keys, in the order they are pressed.
void type(std::string_view bytes); // each byte a character key
void press_extended(std::uint8_t code);
void end_input(); // after the keys queued so far, the input is closed

// Once that many keys have been taken (0: from the start), the output fails
// as a full disk would: everything drawn after it is lost, and every plain
// write and every flush with something to show (a cell, a byte of a stream,
// a move of the cursor) answers a failure. reset() mends the output.
void fail_output_after_keys(std::size_t keys);

// Called at every key request, before the key is taken: lets a test look
// at the layer's state at each step of a run. reset() removes it.
void observe_keys(void (*observer)());

// The screen: cells and attributes are addressed in console coordinates.
std::uint8_t cell(std::uint32_t column, std::uint32_t row);
std::uint8_t cell_attribute(std::uint32_t column, std::uint32_t row);
std::string row_text(std::uint32_t row); // the whole buffer row, trailing blanks dropped
platform::Position cursor();             // where the visible cursor stood at the last flush
int flush_count();
std::size_t keys_left();

// Bytes that went out as a stream: pass_byte, and standard output when
// the console is a stream.
const std::string& stream_output();
// Bytes written to standard output with plain writes (the stop report).
const std::string& stdout_output();

// Runs the program code on the console: its exit status (0 when it returns),
// or -1 when it was left waiting for a key.
template <typename Program>
int run(Program program) {
    try {
        program();
        return 0;
    } catch (const Ended& ended) {
        return ended.status;
    } catch (const Waiting&) {
        return -1;
    }
}

} // namespace memory_console

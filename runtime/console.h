// The console text operations of the program: clear the window, write texts
// and lines, read an integer through the line editor, end a read, wait for a
// key. None of them hands back an error: a failure leaves a pending I/O error
// number that the caller's check_io turns into a run-time stop.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"

// A text handed to the write operations: 0 to 255 bytes.
using Text = std::string_view;

inline constexpr int OUTPUT_BUFFER_SIZE = 256;
inline constexpr int INPUT_BUFFER_SIZE = 256;
inline constexpr int MAX_LINE_BYTES = 254; // typed bytes a line holds, before its CR LF
inline constexpr int MAX_TOKEN_BYTES = 255;

// Takes the console's window and attribute and opens the text channels.
// Runs once at start-up (and again before each run of the tests).
void console_setup();

void clear_screen();
void write_text(Text text);
void finish_write();
void write_line(Text text = {});
std::int32_t read_integer();
void finish_read();
void finish_read_line();
std::uint8_t wait_key();

// Shows whatever the output buffer still holds; used by the run-time stop.
void console_pass_on_output();

// A view of the layer's state for the tests.
struct ConsoleState {
    platform::Window window;
    platform::Position cursor;
    std::uint8_t attribute;
    int output_count;
    int read_position;
    int input_end;
    const std::uint8_t* input_buffer;
};
ConsoleState console_state();

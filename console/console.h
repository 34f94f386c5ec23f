// The console text operations of the program: clear the window, write texts
// and lines, read an integer through the line editor, end a read, wait for a
// key. None of them hands back an error: a failure leaves a pending I/O error
// number that the caller's check_io turns into a run-time stop.
//
// Two failures leave a number: a token that is not a number (106, by
// read_integer) and a write the output did not take (101, by any operation
// that shows something: the output is a full disk or a closed handle).
// Callers follow every operation with check_io, but clear_screen and
// wait_key. Since no operation answers whether it worked, that check is
// the only way a failure ends the run, and right after the operation is the
// only moment when it ends the run before anything further is written or
// read, with the place of that operation in the report. A clear_screen that
// fails leaves its 101 for the check after the next write.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// A text handed to the write operations: 0 to 255 bytes.
using Text = std::string_view;

inline constexpr int OUTPUT_BUFFER_SIZE = 256;
inline constexpr int INPUT_BUFFER_SIZE = 256;
inline constexpr int MAX_LINE_BYTES = 254; // typed bytes a line holds, before its CR LF
inline constexpr int MAX_TOKEN_BYTES = 255;

// Takes the console's window and attribute and opens the text channels.
// Runs once at start-up (and again before each run of the tests).
void setup();

void clear_screen();
void write_text(Text text);
void finish_write();
void write_line(Text text = {});
// write_line and its check_io, for the many lines written whole.
void write_checked_line(Text text = {});
std::int32_t read_integer();
void finish_read();
void finish_read_line();
std::uint8_t wait_key();

// The normal end of the program, after its last operation: gives the
// console back as it was found and ends the process with exit status 0.
[[noreturn]] void end();

} // namespace console

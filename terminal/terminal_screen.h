// What a terminal is sent for the cell operations of the platform seam,
// for every platform whose screen is a terminal (the POSIX terminal, the
// terminal of the browser page).
//
// The console layer's cursor is the truth; the terminal is sent only:
//   ESC [ row ; column H   place the cursor (CUP), wherever the terminal's
//                          idea of it could differ from the layer's
//   ESC [ H ESC [ 2 J      home the cursor and erase the screen (ED)
//   LF on the bottom row   scroll the screen up one row
// and, for every byte put into a cell, the UTF-8 (or ASCII) of its glyph.
// No colour, attribute or mode is ever set. What one console operation
// draws is held and handed to the platform's sink in one piece.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace terminal_screen {

// Takes the bytes of one finished operation (or a part of a very large one).
using Sink = void (*)(const char* bytes, std::size_t count);

// Room for the largest operation of the layer (a full line erased is some
// 3 KiB of moves and glyphs); a larger one goes out in parts.
inline constexpr std::size_t CAPACITY = 16384;

struct Screen {
    platform::Window window;
    bool utf8; // glyphs as UTF-8; otherwise the ASCII stand-ins
    Sink send;
    char held[CAPACITY];
    std::size_t held_count;
    platform::Position put_cursor;    // where the next put lands
    platform::Position screen_cursor; // where the terminal's cursor stands...
    bool screen_cursor_known;         // ...when this is true
};

void start(Screen& screen, platform::Window window, bool utf8, Sink send);

void clear(Screen& screen);
void set_cursor(Screen& screen, platform::Position cursor);
void put(Screen& screen, std::uint8_t byte);
void scroll_up(Screen& screen);

// Byte-stream output (a file or a pipe): the byte as it is.
void pass_byte(Screen& screen, std::uint8_t byte);

// Ends an operation: on a grid of cells the terminal's cursor is placed
// where the layer's stands, then everything held is sent.
void flush(Screen& screen, bool cells);

// Sends what is held, and nothing more.
void send_held(Screen& screen);

// Something else has written to the terminal (a plain write, whatever ran
// while the program was stopped): the next put or flush places the cursor.
void forget_cursor(Screen& screen);

} // namespace terminal_screen

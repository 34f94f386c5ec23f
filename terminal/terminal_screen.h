// What a terminal is sent for the cell operations of the platform seam,
// for every platform whose screen is a terminal (the POSIX terminal, the
// terminal of the browser page).
//
// The console layer's cursor is the truth; the terminal is sent only:
//   ESC [ row ; column H   place the cursor (CUP), wherever the terminal's
//                          idea of it could differ from the layer's
//   ESC [ H ESC [ 2 J      home the cursor and erase the screen (ED)
//   LF on the bottom row   scroll the screen up one row
// and, for every byte put into a cell, the UTF-8 (or single byte, or
// ASCII) of its glyph. No colour, attribute or mode is ever set. What one
// console operation draws is held and handed to the platform's sink in one
// piece.
//
// The screen also keeps what the window shows, the byte of every cell, so
// that it can draw the whole window again (a repaint: home, erase, every
// row, the cursor) when the terminal's own picture of it is gone: after
// the program was suspended and others wrote meanwhile, or when the terminal
// changed its size. The window keeps its start-up size. A larger terminal
// shows it in its top-left corner, the rest blank; there the scrolling of
// the window is a repaint, since a line feed would scroll the whole
// terminal. A terminal too small for the window shows as much of it as
// fits, from its top-left corner, moved down and right just as far as it
// takes for the cursor's cell to be seen: the rows that end at the
// cursor's, so the line being typed stays in sight. Every operation is
// then a repaint of that view, and the whole window comes back once the
// terminal is large enough again. A window larger than CELL_CAPACITY cells
// is not kept: it is drawn as it comes and never repainted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "terminal/character_set.h"

namespace terminal_screen {

// Takes the bytes of one finished operation (or a part of a very large one).
using Sink = void (*)(const char* bytes, std::size_t count);

// Room for the largest operation of the layer (a full line erased is some
// 3 KiB of moves and glyphs) and for a repaint of a window of some 20000
// cells; a larger one goes out in parts.
inline constexpr std::size_t CAPACITY = 65536;

// The most cells of a window that is kept for repainting (1024 by 256, say).
inline constexpr std::size_t CELL_CAPACITY = 262144;

// A terminal's size, in columns and rows.
struct Size {
    std::uint32_t columns;
    std::uint32_t rows;
};

struct Screen {
    platform::Window window;
    const character_set::CharacterSet* set; // the glyphs' set
    Sink send;
    char held[CAPACITY];
    std::size_t held_count;
    platform::Position put_cursor;    // where the next put lands
    platform::Position screen_cursor; // where the terminal's cursor stands...
    bool screen_cursor_known;         // ...when this is true

    // What the window shows: the byte of each cell, row by row.
    std::uint8_t cells[CELL_CAPACITY];
    bool kept; // the window fits into cells
    Size terminal;
    // The terminal's picture of the window is wrong: the next flush
    // draws it all again, and nothing is sent before that.
    bool repaint_due;
};

// The window as the terminal shows it at start-up, in the set given (which
// must outlive the screen), or in UTF-8 or ASCII.
void start(Screen& screen, platform::Window window, const character_set::CharacterSet& set,
           Sink send);
void start(Screen& screen, platform::Window window, bool utf8, Sink send);

void clear(Screen& screen);
void set_cursor(Screen& screen, platform::Position cursor);
void put(Screen& screen, std::uint8_t byte);
void scroll_up(Screen& screen);

// Byte-stream output (a file or a pipe): the byte as it is.
void pass_byte(Screen& screen, std::uint8_t byte);

// Ends an operation: on a grid of cells the terminal's cursor is placed
// where the layer's stands (or, where a repaint is due, the whole window
// is drawn again), then everything held is sent.
void flush(Screen& screen, bool cells);

// Sends what is held, and nothing more.
void send_held(Screen& screen);

// Something else has written to the terminal (a plain write): the next put
// or flush places the cursor.
void forget_cursor(Screen& screen);

// The terminal's picture is gone (the program was suspended, and whatever ran
// meanwhile wrote over it): the next flush draws the whole window again.
void repaint(Screen& screen);

// The terminal has the size given now; the next flush draws the window for it.
void resize(Screen& screen, Size terminal);

} // namespace terminal_screen

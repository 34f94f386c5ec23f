#include "terminal/terminal_screen.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "terminal/glyphs.h"

namespace terminal_screen {

namespace {

using platform::Position;

constexpr std::uint8_t BLANK = ' ';

bool same_position(Position a, Position b) {
    return a.column == b.column && a.row == b.row;
}

std::uint32_t width(const Screen& screen) {
    return screen.window.right - screen.window.left + 1;
}

std::uint32_t height(const Screen& screen) {
    return screen.window.bottom - screen.window.top + 1;
}

// The window's cell at a position, counted row by row from its top-left.
std::size_t cell_index(const Screen& screen, Position position) {
    return std::size_t{position.row - screen.window.top} * width(screen) +
           (position.column - screen.window.left);
}

bool terminal_holds_window(const Screen& screen) {
    return screen.terminal.columns >= width(screen) && screen.terminal.rows >= height(screen);
}

// Whether an operation is drawn as it comes; otherwise only the cells
// change, and the flush that ends it draws everything again.
bool drawn_as_it_comes(Screen& screen) {
    if (screen.kept && !terminal_holds_window(screen)) {
        screen.repaint_due = true;
    }
    return !screen.repaint_due;
}

void hold(Screen& screen, const char* bytes, std::size_t count) {
    if (screen.held_count + count > CAPACITY) {
        send_held(screen);
    }
    std::memcpy(screen.held + screen.held_count, bytes, count);
    screen.held_count += count;
}

void hold_decimal(Screen& screen, std::uint32_t number) {
    char digits[10];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    hold(screen, digits, static_cast<std::size_t>(end.ptr - digits));
}

void hold_glyph(Screen& screen, std::uint8_t byte) {
    char glyph[4];
    const std::size_t count = glyphs::terminal_glyph(byte, *screen.set, glyph);
    hold(screen, glyph, count);
}

void move_screen_cursor(Screen& screen, Position position) {
    hold(screen, "\x1b[", 2);
    hold_decimal(screen, position.row);
    hold(screen, ";", 1);
    hold_decimal(screen, position.column);
    hold(screen, "H", 1);
    screen.screen_cursor = position;
    screen.screen_cursor_known = true;
}

void place_screen_cursor(Screen& screen, Position position) {
    if (!screen.screen_cursor_known || !same_position(screen.screen_cursor, position)) {
        move_screen_cursor(screen, position);
    }
}

// The first of `shown` places, counted from 0, that keeps `place` in sight.
std::uint32_t first_in_view(std::uint32_t place, std::uint32_t shown) {
    return place >= shown ? place - shown + 1 : 0;
}

// Home, erase, every row of the view with its blanks at the end left out,
// and the cursor. Whatever the operation held before is drawn over, so it
// is dropped.
void draw_everything(Screen& screen) {
    screen.held_count = 0;
    hold(screen, "\x1b[H\x1b[2J", 7);
    const std::uint32_t columns = std::min(screen.terminal.columns, width(screen));
    const std::uint32_t rows = std::min(screen.terminal.rows, height(screen));
    const std::uint32_t cursor_column = screen.put_cursor.column - screen.window.left;
    const std::uint32_t cursor_row = screen.put_cursor.row - screen.window.top;
    const std::uint32_t first_column = first_in_view(cursor_column, columns);
    const std::uint32_t first_row = first_in_view(cursor_row, rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint8_t* cells =
            screen.cells + std::size_t{first_row + row} * width(screen) + first_column;
        std::uint32_t drawn = columns;
        while (drawn > 0 && (cells[drawn - 1] == BLANK || cells[drawn - 1] == 0)) {
            --drawn;
        }
        if (drawn > 0) {
            move_screen_cursor(screen, {screen.window.left, screen.window.top + row});
            for (std::uint32_t column = 0; column < drawn; ++column) {
                hold_glyph(screen, cells[column]);
            }
        }
    }
    move_screen_cursor(screen, {screen.window.left + cursor_column - first_column,
                                screen.window.top + cursor_row - first_row});
    // The view's cursor is the window's only while the whole window is shown.
    screen.screen_cursor_known = first_column == 0 && first_row == 0;
    screen.repaint_due = false;
}

[[gnu::cold, gnu::noinline]] void send_held_apart(Screen& screen) {
    send_held(screen);
}

} // namespace

void start(Screen& screen, platform::Window window, const character_set::CharacterSet& set,
           Sink send) {
    screen.window = window;
    screen.set = &set;
    screen.send = send;
    screen.held_count = 0;
    screen.put_cursor = {window.left, window.top};
    screen.screen_cursor = screen.put_cursor;
    screen.screen_cursor_known = false;
    screen.kept = std::size_t{width(screen)} * height(screen) <= CELL_CAPACITY;
    screen.terminal = {width(screen), height(screen)};
    screen.repaint_due = false;
    if (screen.kept) {
        std::memset(screen.cells, BLANK, std::size_t{width(screen)} * height(screen));
    }
}

void start(Screen& screen, platform::Window window, bool utf8, Sink send) {
    start(screen, window, utf8 ? character_set::UTF8 : character_set::ASCII, send);
}

void clear(Screen& screen) {
    if (screen.kept) {
        std::memset(screen.cells, BLANK, std::size_t{width(screen)} * height(screen));
    }
    if (!drawn_as_it_comes(screen)) {
        return;
    }
    hold(screen, "\x1b[H\x1b[2J", 7);
    screen.screen_cursor = {screen.window.left, screen.window.top};
    screen.screen_cursor_known = true;
}

void set_cursor(Screen& screen, Position cursor) {
    screen.put_cursor = cursor;
}

void put(Screen& screen, std::uint8_t byte) {
    if (screen.kept) {
        screen.cells[cell_index(screen, screen.put_cursor)] = byte;
    }
    if (!drawn_as_it_comes(screen)) {
        return;
    }
    place_screen_cursor(screen, screen.put_cursor);
    hold_glyph(screen, byte);
    if (screen.put_cursor.column >= screen.window.right) {
        // The terminal defers its wrap after the last column; where its
        // cursor stands now is its own affair, so the next put moves it.
        screen.screen_cursor_known = false;
    } else {
        ++screen.screen_cursor.column;
    }
}

void scroll_up(Screen& screen) {
    if (screen.kept) {
        const std::size_t row_bytes = width(screen);
        const std::size_t rest = row_bytes * (height(screen) - 1);
        std::memmove(screen.cells, screen.cells + row_bytes, rest);
        std::memset(screen.cells + rest, BLANK, row_bytes);
        // On a taller terminal a line feed on the window's bottom row
        // would not scroll, or would scroll rows below the window.
        if (screen.terminal.rows != height(screen)) {
            screen.repaint_due = true;
        }
    }
    if (!drawn_as_it_comes(screen)) {
        return;
    }
    const std::uint32_t bottom = screen.window.bottom;
    if (!screen.screen_cursor_known || screen.screen_cursor.row != bottom) {
        move_screen_cursor(screen, {screen.window.left, bottom});
    }
    hold(screen, "\n", 1);
    screen.screen_cursor_known = false; // the terminal may add a carriage return to it
}

// Every byte of a stream's output comes this way: one store while there is
// room, which is always but for an operation larger than the whole buffer,
// whose sending is kept out of the way of the store.
void pass_byte(Screen& screen, std::uint8_t byte) {
    if (screen.held_count == CAPACITY) [[unlikely]] {
        send_held_apart(screen);
    }
    screen.held[screen.held_count++] = static_cast<char>(byte);
}

void flush(Screen& screen, bool cells) {
    // On a smaller terminal the view follows the cursor: every flush is a repaint.
    if (cells && !drawn_as_it_comes(screen)) {
        draw_everything(screen);
    } else if (cells) {
        place_screen_cursor(screen, screen.put_cursor);
    }
    send_held(screen);
}

void send_held(Screen& screen) {
    if (screen.held_count > 0) {
        screen.send(screen.held, screen.held_count);
        screen.held_count = 0;
    }
}

void forget_cursor(Screen& screen) {
    screen.screen_cursor_known = false;
}

void repaint(Screen& screen) {
    forget_cursor(screen);
    if (screen.kept) {
        screen.repaint_due = true;
    }
}

void resize(Screen& screen, Size terminal) {
    if (terminal.columns == 0 || terminal.rows == 0) {
        return; // a size the terminal does not really have
    }
    screen.terminal = terminal;
    repaint(screen);
}

} // namespace terminal_screen

#include "terminal/terminal_screen.h"

#include <charconv>
#include <cstring>

#include "terminal/glyphs.h"

namespace terminal_screen {

namespace {

using platform::Position;

bool same_position(Position a, Position b) {
    return a.column == b.column && a.row == b.row;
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

[[gnu::cold, gnu::noinline]] void send_held_apart(Screen& screen) {
    send_held(screen);
}

} // namespace

void start(Screen& screen, platform::Window window, bool utf8, Sink send) {
    screen.window = window;
    screen.utf8 = utf8;
    screen.send = send;
    screen.held_count = 0;
    screen.put_cursor = {window.left, window.top};
    screen.screen_cursor = screen.put_cursor;
    screen.screen_cursor_known = false;
}

void clear(Screen& screen) {
    hold(screen, "\x1b[H\x1b[2J", 7);
    screen.screen_cursor = {screen.window.left, screen.window.top};
    screen.screen_cursor_known = true;
}

void set_cursor(Screen& screen, Position cursor) {
    screen.put_cursor = cursor;
}

void put(Screen& screen, std::uint8_t byte) {
    place_screen_cursor(screen, screen.put_cursor);
    char glyph[4];
    hold(screen, glyph, glyphs::terminal_glyph(byte, screen.utf8, glyph));
    if (screen.put_cursor.column >= screen.window.right) {
        // The terminal defers its wrap after the last column; where its
        // cursor stands now is its own affair, so the next put moves it.
        screen.screen_cursor_known = false;
    } else {
        ++screen.screen_cursor.column;
    }
}

void scroll_up(Screen& screen) {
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
    if (cells) {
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

} // namespace terminal_screen

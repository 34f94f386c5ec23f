#include "memory_console.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace {

struct Cell {
    std::uint8_t byte;
    std::uint8_t attribute;
};

memory_console::Setup setup;
std::vector<Cell> cells;
platform::Position put_cursor;   // where the next put lands
platform::Position shown_cursor; // the visible cursor after the last flush
std::deque<platform::Key> script;
bool input_closed = false;
int flushes = 0;
void (*key_observer)() = nullptr;
std::string stream_bytes;
std::string stdout_bytes;
// The output fails once keys_taken reaches fail_after_keys.
constexpr std::size_t NEVER = static_cast<std::size_t>(-1);
std::size_t keys_taken = 0;
std::size_t fail_after_keys = NEVER;
// Something was drawn since the last flush, which a failed output loses: a
// flush with nothing to show, no cell and no move of the cursor, writes
// nothing, and so cannot fail.
bool drawn = false;

bool output_failed() {
    return keys_taken >= fail_after_keys;
}

// Whether a drawing operation reaches the cells.
bool draw() {
    drawn = true;
    return !output_failed();
}

Cell& at(std::uint32_t column, std::uint32_t row) {
    return cells.at((row - 1) * setup.columns + (column - 1));
}

bool inside_window(platform::Position position) {
    const platform::Window& w = setup.window;
    return position.column >= w.left && position.column <= w.right && position.row >= w.top &&
           position.row <= w.bottom;
}

// A terminal's handling of the plain writes to standard output.
void draw_stdout_byte(char byte) {
    const platform::Window& w = setup.window;
    if (byte == '\r') {
        put_cursor.column = w.left;
    } else if (byte == '\n') {
        if (put_cursor.row == w.bottom) {
            platform::scroll_up(setup.attribute);
        } else {
            ++put_cursor.row;
        }
    } else {
        platform::put(static_cast<std::uint8_t>(byte), setup.attribute);
        if (put_cursor.column < w.right) {
            ++put_cursor.column;
        }
    }
}

} // namespace

namespace memory_console {

void reset(const Setup& new_setup) {
    setup = new_setup;
    cells.assign(static_cast<std::size_t>(setup.columns) * setup.rows,
                 Cell{setup.fill, setup.fill_attribute});
    put_cursor = setup.cursor;
    shown_cursor = setup.cursor;
    script.clear();
    input_closed = false;
    flushes = 0;
    stream_bytes.clear();
    stdout_bytes.clear();
    key_observer = nullptr;
    keys_taken = 0;
    fail_after_keys = NEVER;
    drawn = false;
}

void fail_output_after_keys(std::size_t keys) {
    fail_after_keys = keys;
}

void type(std::string_view bytes) {
    for (const char byte : bytes) {
        script.push_back({platform::Key::Kind::character, static_cast<std::uint8_t>(byte)});
    }
}

void press_extended(std::uint8_t code) {
    script.push_back({platform::Key::Kind::extended, code});
}

void end_input() {
    script.push_back({platform::Key::Kind::end_of_input, 0});
}

void observe_keys(void (*observer)()) {
    key_observer = observer;
}

std::uint8_t cell(std::uint32_t column, std::uint32_t row) {
    return at(column, row).byte;
}

std::uint8_t cell_attribute(std::uint32_t column, std::uint32_t row) {
    return at(column, row).attribute;
}

std::string row_text(std::uint32_t row) {
    std::string text;
    for (std::uint32_t column = 1; column <= setup.columns; ++column) {
        text.push_back(static_cast<char>(at(column, row).byte));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

platform::Position cursor() {
    return shown_cursor;
}

int flush_count() {
    return flushes;
}

std::size_t keys_left() {
    return script.size();
}

const std::string& stream_output() {
    return stream_bytes;
}

const std::string& stdout_output() {
    return stdout_bytes;
}

} // namespace memory_console

namespace platform {

Console open() {
    return {setup.window, setup.cursor, setup.attribute, setup.cells};
}

void clear(std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    for (std::uint32_t row = setup.window.top; row <= setup.window.bottom; ++row) {
        for (std::uint32_t column = setup.window.left; column <= setup.window.right; ++column) {
            at(column, row) = {' ', attribute};
        }
    }
}

void set_cursor(Position position) {
    if (!inside_window(position)) {
        throw std::logic_error("cursor placed outside the window");
    }
    put_cursor = position;
}

void put(std::uint8_t byte, std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    at(put_cursor.column, put_cursor.row) = {byte, attribute};
}

void scroll_up(std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    const Window& w = setup.window;
    for (std::uint32_t row = w.top; row < w.bottom; ++row) {
        for (std::uint32_t column = w.left; column <= w.right; ++column) {
            at(column, row) = at(column, row + 1);
        }
    }
    for (std::uint32_t column = w.left; column <= w.right; ++column) {
        at(column, w.bottom) = {' ', attribute};
    }
}

void pass_byte(std::uint8_t byte) {
    if (!draw()) {
        return;
    }
    stream_bytes.push_back(static_cast<char>(byte));
}

bool flush() {
    ++flushes;
    const bool cursor_moved =
        put_cursor.column != shown_cursor.column || put_cursor.row != shown_cursor.row;
    const bool lost = (drawn || cursor_moved) && output_failed();
    drawn = false;
    if (lost) {
        return false;
    }
    if (!output_failed()) {
        shown_cursor = put_cursor;
    }
    return true;
}

Key next_key() {
    if (key_observer != nullptr) {
        key_observer();
    }
    if (script.empty()) {
        throw memory_console::Waiting{};
    }
    const Key key = script.front();
    if (key.kind == Key::Kind::end_of_input) {
        return key; // stays closed: every later request sees the end too
    }
    script.pop_front();
    ++keys_taken;
    return key;
}

bool write_stdout(const char* bytes, std::size_t count) {
    if (output_failed()) {
        return false;
    }
    stdout_bytes.append(bytes, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (setup.cells) {
            draw_stdout_byte(bytes[i]);
        } else {
            stream_bytes.push_back(bytes[i]);
        }
    }
    shown_cursor = put_cursor;
    return true;
}

std::uint32_t code_place(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

void exit_process(int status) {
    throw memory_console::Ended{status};
}

} // namespace platform

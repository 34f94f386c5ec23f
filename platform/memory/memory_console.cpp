#include "platform/memory/memory_console.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace {

struct Cell {
    std::uint8_t byte;
    std::uint8_t attribute;
};

constexpr std::size_t NEVER = static_cast<std::size_t>(-1);

// The whole state of the in-memory console.
struct MemoryConsole {
    memory_console::Setup setup;
    std::vector<Cell> cells;
    platform::Position put_cursor;   // where the next put lands
    platform::Position shown_cursor; // the visible cursor after the last flush
    std::deque<platform::Key> script;
    int flushes = 0;
    void (*key_observer)() = nullptr;
    std::string stream_bytes;
    std::string stdout_bytes;
    // The output fails once keys_taken reaches fail_after_keys.
    std::size_t keys_taken = 0;
    std::size_t fail_after_keys = NEVER;
    // Something was drawn since the last flush, which a failed output
    // loses: a flush with nothing to show, no cell and no move of the
    // cursor, writes nothing, and so cannot fail.
    bool drawn = false;
};

MemoryConsole console;

bool output_failed() {
    return console.keys_taken >= console.fail_after_keys;
}

// Whether a drawing operation reaches the cells.
bool draw() {
    console.drawn = true;
    return !output_failed();
}

Cell& at(std::uint32_t column, std::uint32_t row) {
    return console.cells.at((row - 1) * console.setup.columns + (column - 1));
}

bool inside_window(platform::Position position) {
    const platform::Window& w = console.setup.window;
    return position.column >= w.left && position.column <= w.right && position.row >= w.top &&
           position.row <= w.bottom;
}

// A terminal's handling of the plain writes to standard output.
void draw_stdout_byte(char byte) {
    const platform::Window& w = console.setup.window;
    if (byte == '\r') {
        console.put_cursor.column = w.left;
    } else if (byte == '\n') {
        if (console.put_cursor.row == w.bottom) {
            platform::scroll_up(console.setup.attribute);
        } else {
            ++console.put_cursor.row;
        }
    } else {
        platform::put(static_cast<std::uint8_t>(byte), console.setup.attribute);
        if (console.put_cursor.column < w.right) {
            ++console.put_cursor.column;
        }
    }
}

} // namespace

namespace memory_console {

void reset(const Setup& new_setup) {
    console = MemoryConsole{};
    console.setup = new_setup;
    console.cells.assign(static_cast<std::size_t>(new_setup.columns) * new_setup.rows,
                         Cell{new_setup.fill, new_setup.fill_attribute});
    console.put_cursor = new_setup.cursor;
    console.shown_cursor = new_setup.cursor;
}

void fail_output_after_keys(std::size_t keys) {
    console.fail_after_keys = keys;
}

void type(std::string_view bytes) {
    for (const char byte : bytes) {
        console.script.push_back({platform::Key::Kind::character, static_cast<std::uint8_t>(byte)});
    }
}

void press_extended(std::uint8_t code) {
    console.script.push_back({platform::Key::Kind::extended, code});
}

void end_input() {
    console.script.push_back({platform::Key::Kind::end_of_input, 0});
}

void observe_keys(void (*observer)()) {
    console.key_observer = observer;
}

std::uint8_t cell(std::uint32_t column, std::uint32_t row) {
    return at(column, row).byte;
}

std::uint8_t cell_attribute(std::uint32_t column, std::uint32_t row) {
    return at(column, row).attribute;
}

std::string row_text(std::uint32_t row) {
    std::string text;
    for (std::uint32_t column = 1; column <= console.setup.columns; ++column) {
        text.push_back(static_cast<char>(at(column, row).byte));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

platform::Position cursor() {
    return console.shown_cursor;
}

int flush_count() {
    return console.flushes;
}

std::size_t keys_left() {
    return console.script.size();
}

const std::string& stream_output() {
    return console.stream_bytes;
}

const std::string& stdout_output() {
    return console.stdout_bytes;
}

} // namespace memory_console

namespace platform {

Console open() {
    return {console.setup.window, console.setup.cursor, console.setup.attribute,
            console.setup.cells};
}

void clear(std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    for (std::uint32_t row = console.setup.window.top; row <= console.setup.window.bottom; ++row) {
        for (std::uint32_t column = console.setup.window.left; column <= console.setup.window.right;
             ++column) {
            at(column, row) = {' ', attribute};
        }
    }
}

void set_cursor(Position cursor) {
    if (!inside_window(cursor)) {
        throw std::logic_error("cursor placed outside the window");
    }
    console.put_cursor = cursor;
}

void put(std::uint8_t byte, std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    at(console.put_cursor.column, console.put_cursor.row) = {byte, attribute};
}

void scroll_up(std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    const Window& w = console.setup.window;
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
    console.stream_bytes.push_back(static_cast<char>(byte));
}

bool flush() {
    ++console.flushes;
    const platform::Position put_at = console.put_cursor;
    const platform::Position shown = console.shown_cursor;
    const bool cursor_moved = put_at.column != shown.column || put_at.row != shown.row;
    const bool lost = (console.drawn || cursor_moved) && output_failed();
    console.drawn = false;
    if (lost) {
        return false;
    }
    if (!output_failed()) {
        console.shown_cursor = put_at;
    }
    return true;
}

Key next_key() {
    if (console.key_observer != nullptr) {
        console.key_observer();
    }
    if (console.script.empty()) {
        throw memory_console::Waiting{};
    }
    const Key key = console.script.front();
    if (key.kind == Key::Kind::end_of_input) {
        return key; // stays closed: every later request sees the end too
    }
    console.script.pop_front();
    ++console.keys_taken;
    return key;
}

bool write_stdout(const char* bytes, std::size_t count) {
    if (output_failed()) {
        return false;
    }
    console.stdout_bytes.append(bytes, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (console.setup.cells) {
            draw_stdout_byte(bytes[i]);
        } else {
            console.stream_bytes.push_back(bytes[i]);
        }
    }
    console.shown_cursor = console.put_cursor;
    return true;
}

std::uint32_t code_place(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

void exit_process(int status) {
    throw memory_console::Ended{status};
}

} // namespace platform

/*
 * Runs the platform functions against one global object, so a program's drawing and key requests
 * can be scripted and inspected. A test calls reset first, since there are no cells before it,
 * then queues keys and runs the program. Drawing changes the cells at once, while the visible
 * cursor catches up only at a flush or plain write that succeeds. Taking a key advances the count
 * that decides when the output starts to fail. Waiting and ending are exceptions, which unwind the
 * program back to run.
 */
#include "platform/memory/memory_console.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace {

struct Cell {
    std::uint8_t byte;
    std::uint8_t attribute;
};

// The largest size_t, which no run's key count reaches, so the output works until a test sets a
// limit.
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

MemoryConsole memory;

bool output_failed() {
    return memory.keys_taken >= memory.fail_after_keys;
}

// Whether a drawing operation reaches the cells.
bool draw() {
    // Set even when the output has failed, so that the next flush can report the lost drawing.
    memory.drawn = true;
    return !output_failed();
}

Cell& at(std::uint32_t column, std::uint32_t row) {
    // Coordinates count from 1 and the cells lie row by row: with 80 columns, column 3 of row 2 is
    // index 1 * 80 + 2 = 82. An index past the end throws std::out_of_range.
    return memory.cells.at((row - 1) * memory.setup.columns + (column - 1));
}

bool inside_window(platform::Position position) {
    const platform::Window& w = memory.setup.window;
    return position.column >= w.left && position.column <= w.right && position.row >= w.top &&
           position.row <= w.bottom;
}

// A terminal's handling of the plain writes to standard output.
void draw_stdout_byte(char byte) {
    const platform::Window& w = memory.setup.window;
    if (byte == '\r') {
        memory.put_cursor.column = w.left;
    } else if (byte == '\n') {
        // On the bottom row a line feed scrolls the window and the cursor keeps its row. The
        // column stays as it is in both cases.
        if (memory.put_cursor.row == w.bottom) {
            platform::scroll_up(memory.setup.attribute);
        } else {
            ++memory.put_cursor.row;
        }
    } else {
        // put leaves the cursor where it is, so the step to the right is made here. There is no
        // wrap: at the right edge each further byte replaces the last cell.
        platform::put(static_cast<std::uint8_t>(byte), memory.setup.attribute);
        if (memory.put_cursor.column < w.right) {
            ++memory.put_cursor.column;
        }
    }
}

} // namespace

namespace memory_console {

void reset(const Setup& new_setup) {
    memory = MemoryConsole{};
    memory.setup = new_setup;
    memory.cells.assign(static_cast<std::size_t>(new_setup.columns) * new_setup.rows,
                        Cell{new_setup.fill, new_setup.fill_attribute});
    // Both cursors start equal, so a first flush with no drawing and no move has nothing to show.
    memory.put_cursor = new_setup.cursor;
    memory.shown_cursor = new_setup.cursor;
}

void fail_output_after_keys(std::size_t keys) {
    // The limit is compared with the keys taken since reset, not since this call: with 3 already
    // taken, a limit of 2 fails the output at once.
    memory.fail_after_keys = keys;
}

void type(std::string_view bytes) {
    for (const char byte : bytes) {
        memory.script.push_back({platform::Key::Kind::character, static_cast<std::uint8_t>(byte)});
    }
}

void press_extended(std::uint8_t code) {
    memory.script.push_back({platform::Key::Kind::extended, code});
}

void end_input() {
    memory.script.push_back({platform::Key::Kind::end_of_input, 0});
}

void observe_keys(void (*observer)()) {
    memory.key_observer = observer;
}

std::uint8_t cell(std::uint32_t column, std::uint32_t row) {
    return at(column, row).byte;
}

std::uint8_t cell_attribute(std::uint32_t column, std::uint32_t row) {
    return at(column, row).attribute;
}

std::string row_text(std::uint32_t row) {
    std::string text;
    for (std::uint32_t column = 1; column <= memory.setup.columns; ++column) {
        text.push_back(static_cast<char>(at(column, row).byte));
    }
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

platform::Position cursor() {
    return memory.shown_cursor;
}

int flush_count() {
    return memory.flushes;
}

std::size_t keys_left() {
    // The end-of-input entry is never removed, so it still counts as 1 after the last real key is
    // taken.
    return memory.script.size();
}

const std::string& stream_output() {
    return memory.stream_bytes;
}

const std::string& stdout_output() {
    return memory.stdout_bytes;
}

} // namespace memory_console

namespace platform {

Console open() {
    return {memory.setup.window, memory.setup.cursor, memory.setup.attribute, memory.setup.cells};
}

void clear(std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    for (std::uint32_t row = memory.setup.window.top; row <= memory.setup.window.bottom; ++row) {
        for (std::uint32_t column = memory.setup.window.left; column <= memory.setup.window.right;
             ++column) {
            at(column, row) = {' ', attribute};
        }
    }
}

void set_cursor(Position cursor) {
    if (!inside_window(cursor)) {
        // run catches only Ended and Waiting, so this exception passes through it to the test.
        throw std::logic_error("cursor placed outside the window");
    }
    memory.put_cursor = cursor;
}

void put(std::uint8_t byte, std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    at(memory.put_cursor.column, memory.put_cursor.row) = {byte, attribute};
}

void scroll_up(std::uint8_t attribute) {
    if (!draw()) {
        return;
    }
    const Window& w = memory.setup.window;
    // Goes from the top down, so that each row is read before it is overwritten.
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
    memory.stream_bytes.push_back(static_cast<char>(byte));
}

bool flush() {
    ++memory.flushes;
    const platform::Position put_at = memory.put_cursor;
    const platform::Position shown = memory.shown_cursor;
    const bool cursor_moved = put_at.column != shown.column || put_at.row != shown.row;
    // Must be worked out before drawn is cleared below. A lost drawing is thus reported by one
    // flush, but a lost cursor move by each one until the cursor is back at its shown place.
    const bool lost = (memory.drawn || cursor_moved) && output_failed();
    memory.drawn = false;
    if (lost) {
        return false;
    }
    if (!output_failed()) {
        memory.shown_cursor = put_at;
    }
    return true;
}

Key next_key() {
    // Runs before the script is looked at, so the observer also sees the request that ends in
    // Waiting.
    if (memory.key_observer != nullptr) {
        memory.key_observer();
    }
    if (memory.script.empty()) {
        throw memory_console::Waiting{};
    }
    const Key key = memory.script.front();
    if (key.kind == Key::Kind::end_of_input) {
        return key; // stays closed: every later request sees the end too
    }
    memory.script.pop_front();
    // Counted as the key is handed over: with a limit of 1, whatever is drawn in answer to the
    // first key is already lost.
    ++memory.keys_taken;
    return key;
}

bool write_stdout(const char* bytes, std::size_t count) {
    if (output_failed()) {
        return false;
    }
    memory.stdout_bytes.append(bytes, count);
    for (std::size_t i = 0; i < count; ++i) {
        // A console without cells adds these bytes to the same stream as pass_byte, which keeps
        // the order of the two.
        if (memory.setup.cells) {
            draw_stdout_byte(bytes[i]);
        } else {
            memory.stream_bytes.push_back(bytes[i]);
        }
    }
    memory.shown_cursor = memory.put_cursor;
    return true;
}

std::uint32_t code_place(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

void exit_process(int status) {
    // Throwing keeps the promise not to return, and run turns the exception into the program's
    // exit status.
    throw memory_console::Ended{status};
}

} // namespace platform

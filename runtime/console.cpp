#include "console.h"

#include "key_codes.h"
#include "number_syntax.h"
#include "run_time.h"

namespace {

constexpr std::uint8_t BEL = 7;
constexpr std::uint8_t BS = 8;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t BLANK = 32;

// What the key reader gives first for an extended key.
constexpr std::uint8_t KEY_EXTENDED = 0;
constexpr std::uint8_t KEY_SLASH = '/';

// Console state, fixed at set-up but for the cursor.
platform::Window window;
platform::Position cursor;
std::uint8_t attribute;
bool cells; // false: output is a byte stream, shown bytes pass unchanged

// Output channel.
std::uint8_t output_buffer[OUTPUT_BUFFER_SIZE];
int output_count;

// Input channel: the last line typed, then CR LF.
std::uint8_t input_buffer[INPUT_BUFFER_SIZE];
int read_position;
int input_end;

// Key state: the second code of an extended key, not yet returned.
bool key_pending;
std::uint8_t pending_code;

// Console write: one byte by the console-write rules.
void show_byte(std::uint8_t byte) {
    if (!cells) {
        platform::pass_byte(byte);
        return;
    }
    switch (byte) {
    case BEL:
        break;
    case BS:
        if (cursor.column > window.left) {
            --cursor.column;
        }
        break;
    case LF:
        ++cursor.row;
        break;
    case CR:
        cursor.column = window.left;
        break;
    default:
        platform::set_cursor(cursor);
        platform::put(byte, attribute);
        ++cursor.column;
        break;
    }
    // A byte in the last column wraps at once, before any further byte.
    if (cursor.column > window.right) {
        cursor.column = window.left;
        ++cursor.row;
    }
    while (cursor.row > window.bottom) {
        platform::scroll_up(attribute);
        --cursor.row;
    }
}

// Ends an operation: the screen shows what it drew, the cursor where it is.
void end_operation() {
    if (cells) {
        platform::set_cursor(cursor);
    }
    platform::flush();
}

void show_output() {
    for (int i = 0; i < output_count; ++i) {
        show_byte(output_buffer[i]);
    }
    output_count = 0;
    end_operation();
}

void append_output(std::uint8_t byte) {
    if (output_count == OUTPUT_BUFFER_SIZE) {
        show_output();
    }
    output_buffer[output_count++] = byte;
}

// The key reader: one character code per request; an extended key gives 0
// and leaves its own code for the next request.
struct KeyCode {
    std::uint8_t code;
    bool extended; // the 0 that announces an extended key's own code
    bool end_of_input;
};

KeyCode request_key() {
    if (key_pending) {
        key_pending = false;
        return {pending_code, false, false};
    }
    const platform::Key key = platform::next_key();
    switch (key.kind) {
    case platform::Key::Kind::extended:
        key_pending = true;
        pending_code = key.code;
        return {KEY_EXTENDED, true, false};
    case platform::Key::Kind::end_of_input:
        return {0, false, true};
    case platform::Key::Kind::character:
        break;
    }
    return {key.code, false, false};
}

// Line editor steps, each on the read position and the input end.

void erase_left() {
    show_byte(BS);
    show_byte(BLANK);
    show_byte(BS);
    --read_position;
    --input_end;
}

void backspace() {
    if (read_position > 0 && read_position == input_end) {
        erase_left();
    }
}

void move_left() {
    if (read_position > 0) {
        --read_position;
        show_byte(BS);
    }
}

void move_right() {
    if (read_position < input_end) {
        show_byte(input_buffer[read_position]);
        ++read_position;
    }
}

void move_home() {
    while (read_position > 0) {
        move_left();
    }
}

void move_end() {
    while (read_position < input_end) {
        move_right();
    }
}

void erase_line() {
    move_end();
    while (read_position > 0) {
        erase_left();
    }
}

void type_byte(std::uint8_t code) {
    if (read_position < MAX_LINE_BYTES) {
        input_buffer[read_position] = code;
        ++read_position;
        show_byte(code);
    }
}

void extended_key(std::uint8_t code) {
    switch (code) {
    case extended_key_code::HOME:
        move_home();
        break;
    case extended_key_code::LEFT:
        move_left();
        break;
    case extended_key_code::RIGHT:
        move_right();
        break;
    case extended_key_code::END:
        move_end();
        break;
    case extended_key_code::KEYPAD_SLASH:
        type_byte(KEY_SLASH);
        break;
    default:
        break;
    }
}

void end_line() {
    show_byte(CR);
    show_byte(LF);
    input_buffer[input_end] = CR;
    input_buffer[input_end + 1] = LF;
    input_end += 2;
    read_position = 0;
    end_operation();
}

// Fills the input buffer with one line typed by the user. Out of line: its
// stop is its own place (run_time.h).
[[gnu::noinline]] void edit_line() {
    read_position = 0;
    input_end = 0;
    for (;;) {
        if (read_position > input_end) {
            input_end = read_position;
        }
        end_operation();
        const KeyCode key = request_key();
        if (key.end_of_input) {
            // A partly typed line still counts; with nothing typed no
            // number can ever come, so waiting on would hang.
            if (input_end == 0) {
                run_time_stop(ERROR_END_OF_INPUT);
            }
            end_line();
            return;
        }
        if (key.extended) {
            extended_key(request_key().code);
            continue;
        }
        // A typed NUL is a character like any other, not an extended key.
        switch (key.code) {
        case key_code::ENTER:
            end_line();
            return;
        case key_code::BACKSPACE:
        case key_code::CTRL_S:
            backspace();
            break;
        case key_code::ESC:
        case key_code::CTRL_Y:
            erase_line();
            break;
        case key_code::CTRL_Z:
            break;
        default:
            type_byte(key.code);
            break;
        }
    }
}

bool input_used_up() {
    return read_position >= input_end;
}

} // namespace

void console_setup() {
    const platform::Console console = platform::open();
    window = console.window;
    cursor = console.cursor;
    attribute = console.attribute;
    cells = console.cells;
    key_pending = false;
    pending_code = 0;
    output_count = 0;
    check_io();
    read_position = 0;
    input_end = 0;
    check_io();
}

void clear_screen() {
    if (cells) {
        platform::clear(attribute);
    }
    cursor = {window.left, window.top};
    end_operation();
}

void write_text(Text text) {
    for (const char byte : text) {
        append_output(static_cast<std::uint8_t>(byte));
    }
}

void finish_write() {
    show_output();
}

void write_line(Text text) {
    write_text(text);
    append_output(CR);
    append_output(LF);
    show_output();
}

std::int32_t read_integer() {
    if (input_used_up()) {
        edit_line();
    }
    // Blanks and control bytes separate tokens, across as many lines as it takes.
    while (input_buffer[read_position] <= BLANK) {
        ++read_position;
        if (input_used_up()) {
            edit_line();
        }
    }
    const int start = read_position;
    while (read_position < input_end && input_buffer[read_position] > BLANK &&
           read_position - start < MAX_TOKEN_BYTES) {
        ++read_position;
    }
    const ParsedNumber number = parse_number(input_buffer + start, read_position - start);
    if (!number.valid) {
        set_io_error(ERROR_INVALID_NUMBER);
    }
    return number.value;
}

void finish_read() {
    // The rest of the line stays for the next read.
}

void finish_read_line() {
    while (read_position < input_end) {
        const std::uint8_t byte = input_buffer[read_position++];
        if (byte == LF) {
            return;
        }
        if (byte == CR) {
            if (read_position < input_end && input_buffer[read_position] == LF) {
                ++read_position;
            }
            return;
        }
    }
}

std::uint8_t wait_key() {
    const KeyCode key = request_key();
    return key.end_of_input ? key_code::ENTER : key.code;
}

void console_pass_on_output() {
    if (output_count > 0) {
        show_output();
    }
}

ConsoleState console_state() {
    return {window, cursor, attribute, output_count, read_position, input_end, input_buffer};
}

#include "console/console.h"

#include "console/console_state.h"
#include "console/number_syntax.h"
#include "console/run_time.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

namespace console {

namespace {

using number_syntax::ParsedNumber;
using run_time::check_io;

constexpr std::uint8_t BEL = 7;
constexpr std::uint8_t BS = 8;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t BLANK = 32;

// What the key reader gives first for an extended key.
constexpr std::uint8_t KEY_EXTENDED = 0;
constexpr std::uint8_t KEY_SLASH = '/';

// The layer's whole state, process-wide.
State layer;

// Console write: one byte by the console-write rules.
void show_byte(std::uint8_t byte) {
    if (!layer.cells) {
        platform::pass_byte(byte);
        return;
    }
    switch (byte) {
    case BEL:
        break;
    case BS:
        if (layer.cursor.column > layer.window.left) {
            --layer.cursor.column;
        }
        break;
    case LF:
        ++layer.cursor.row;
        break;
    case CR:
        layer.cursor.column = layer.window.left;
        break;
    default:
        platform::set_cursor(layer.cursor);
        platform::put(byte, layer.attribute);
        ++layer.cursor.column;
        break;
    }
    // A byte in the last column wraps at once, before any further byte.
    if (layer.cursor.column > layer.window.right) {
        layer.cursor.column = layer.window.left;
        ++layer.cursor.row;
    }
    while (layer.cursor.row > layer.window.bottom) {
        platform::scroll_up(layer.attribute);
        --layer.cursor.row;
    }
}

// An operation that fails leaves its number for the caller's check_io. The
// first failure stands: a read whose echo could not be written has failed
// by the write, whatever its token turns out to be.
void fail_operation(std::uint16_t number) {
    if (run_time::pending_io_error() == 0) {
        run_time::set_io_error(number);
    }
}

// Ends an operation: the screen shows what it drew, the cursor where it is.
// Output the platform could not write is a failed write, not a success.
void end_operation() {
    if (layer.cells) {
        platform::set_cursor(layer.cursor);
    }
    if (!platform::flush()) {
        fail_operation(run_time::ERROR_WRITE_FAILED);
    }
}

void show_output() {
    // A stream passes the bytes as they are, with nothing to ask of each.
    for (int i = 0; i < layer.output_count; ++i) {
        if (layer.cells) {
            show_byte(layer.output_buffer[i]);
        } else {
            platform::pass_byte(layer.output_buffer[i]);
        }
    }
    layer.output_count = 0;
    end_operation();
}

void append_output(std::uint8_t byte) {
    if (layer.output_count == OUTPUT_BUFFER_SIZE) {
        show_output();
    }
    layer.output_buffer[layer.output_count++] = byte;
}

// The key reader: one character code per request; an extended key gives 0
// and leaves its own code for the next request. The two-step form is the
// layer's own protocol, which the line editor and wait_key both rely on;
// it is not to be folded into one code.
struct KeyCode {
    std::uint8_t code;
    bool extended; // the 0 that announces an extended key's own code
    bool end_of_input;
};

KeyCode request_key() {
    if (layer.key_pending) {
        layer.key_pending = false;
        return {layer.pending_code, false, false};
    }
    const platform::Key key = platform::next_key();
    switch (key.kind) {
    case platform::Key::Kind::extended:
        layer.key_pending = true;
        layer.pending_code = key.code;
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
    --layer.read_position;
    --layer.input_end;
}

void backspace() {
    if (layer.read_position > 0 && layer.read_position == layer.input_end) {
        erase_left();
    }
}

void move_left() {
    if (layer.read_position > 0) {
        --layer.read_position;
        show_byte(BS);
    }
}

void move_right() {
    if (layer.read_position < layer.input_end) {
        show_byte(layer.input_buffer[layer.read_position]);
        ++layer.read_position;
    }
}

void move_home() {
    while (layer.read_position > 0) {
        move_left();
    }
}

void move_end() {
    while (layer.read_position < layer.input_end) {
        move_right();
    }
}

void erase_line() {
    move_end();
    while (layer.read_position > 0) {
        erase_left();
    }
}

void type_byte(std::uint8_t code) {
    if (layer.read_position < MAX_LINE_BYTES) {
        layer.input_buffer[layer.read_position] = code;
        ++layer.read_position;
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
    layer.input_buffer[layer.input_end] = CR;
    layer.input_buffer[layer.input_end + 1] = LF;
    layer.input_end += 2;
    layer.read_position = 0;
    end_operation();
}

// Shows whatever the output buffer still holds; the run-time stop calls it.
void pass_on_output() {
    if (layer.output_count > 0) {
        show_output();
    }
}

} // namespace

// Fills the input buffer with one line typed by the user. Out of line: its
// stop is its own place (run_time.h). Not file-local, so that the debugging
// information names it with its namespace wherever its place lies (for a
// file-local function the compilers give the plain name alone).
[[gnu::noinline]] void edit_line() {
    layer.read_position = 0;
    layer.input_end = 0;
    for (;;) {
        if (layer.read_position > layer.input_end) {
            layer.input_end = layer.read_position;
        }
        end_operation();
        const KeyCode key = request_key();
        if (key.end_of_input) {
            // A partly typed line still counts; with nothing typed no
            // number can ever come, so waiting on would hang.
            if (layer.input_end == 0) {
                run_time::run_time_stop(run_time::ERROR_END_OF_INPUT);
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

namespace {

bool input_used_up() {
    return layer.read_position >= layer.input_end;
}

} // namespace

void setup() {
    const platform::Console opened = platform::open();
    layer.window = opened.window;
    layer.cursor = opened.cursor;
    layer.attribute = opened.attribute;
    layer.cells = opened.cells;
    layer.key_pending = false;
    layer.pending_code = 0;
    layer.output_count = 0;
    check_io();
    layer.read_position = 0;
    layer.input_end = 0;
    check_io();
    run_time::on_stop_pass_on(pass_on_output);
}

void clear_screen() {
    if (layer.cells) {
        platform::clear(layer.attribute);
    }
    layer.cursor = {layer.window.left, layer.window.top};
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

void write_checked_line(Text text) {
    write_line(text);
    check_io();
}

std::int32_t read_integer() {
    if (input_used_up()) {
        edit_line();
    }
    // Blanks and control bytes separate tokens, across as many lines as it takes.
    while (layer.input_buffer[layer.read_position] <= BLANK) {
        ++layer.read_position;
        if (input_used_up()) {
            edit_line();
        }
    }
    const int start = layer.read_position;
    while (layer.read_position < layer.input_end &&
           layer.input_buffer[layer.read_position] > BLANK &&
           layer.read_position - start < MAX_TOKEN_BYTES) {
        ++layer.read_position;
    }
    const ParsedNumber number =
        number_syntax::parse_number(layer.input_buffer + start, layer.read_position - start);
    if (!number.valid) {
        fail_operation(run_time::ERROR_INVALID_NUMBER);
    }
    return number.value;
}

void finish_read() {
    // The rest of the line stays for the next read.
}

void finish_read_line() {
    while (layer.read_position < layer.input_end) {
        const std::uint8_t byte = layer.input_buffer[layer.read_position++];
        if (byte == LF) {
            return;
        }
        if (byte == CR) {
            if (layer.read_position < layer.input_end &&
                layer.input_buffer[layer.read_position] == LF) {
                ++layer.read_position;
            }
            return;
        }
    }
}

std::uint8_t wait_key() {
    const KeyCode key = request_key();
    return key.end_of_input ? key_code::ENTER : key.code;
}

void end() {
    platform::exit_process(0);
}

const State& state() {
    return layer;
}

} // namespace console

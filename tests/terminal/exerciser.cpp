// A small program on the console layer and the native platform, for the
// terminal and stream tests: it sets up the console and runs the series of
// console operations its argument names.
//
//   read   prompts "> ", reads a number, answers "= <value>", until 0;
//          then "end", one key, and the normal end
//   keys   shows the code of every key request until q
//   bytes  every byte but the four console controls, 16 a row, each row
//          followed by a key request, then a would-be escape sequence and
//          the four controls at work
//   grid   writes that wrap, fill the bottom-right cell and scroll, each
//          step followed by a key request, for a window of 20 by 6
//   wait   one key request, then the normal end
//   range  reads a number and keeps it as a 16-bit value: outside
//          -32768..32767 the range check stops the program
#include <charconv>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/run_time.h"
#include "platform/platform.h"

namespace {

using namespace console;
using namespace run_time;

// Writes a number in decimal, with a minus sign when negative.
void write_number(std::int64_t value) {
    char digits[20];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    write_text(Text(digits, static_cast<std::size_t>(end.ptr - digits)));
    check_io();
}

// The read and its check in a function of their own, so that the place in
// a stop report names it.
[[gnu::noinline]] std::int32_t read_checked_number() {
    const std::int32_t value = read_integer();
    check_io();
    return value;
}

// The range check in a function of its own, so that a stop report names
// another place than the read's.
[[gnu::noinline]] void write_as_16_bits(std::int32_t value) {
    write_number(check_range16(value));
    write_checked_line({});
}

void read_numbers() {
    clear_screen();
    for (;;) {
        write_text("> ");
        check_io();
        finish_write();
        check_io();
        const std::int32_t value = read_checked_number();
        finish_read_line();
        check_io();
        write_text("= ");
        check_io();
        write_number(value);
        write_checked_line({});
        if (value == 0) {
            break;
        }
    }
    write_checked_line("end");
    wait_key();
}

void show_keys() {
    clear_screen();
    for (;;) {
        const std::uint8_t code = wait_key();
        write_number(code);
        write_text(" ");
        check_io();
        finish_write();
        check_io();
        if (code == 'q') {
            return;
        }
    }
}

void write_and_wait(Text text) {
    write_text(text);
    check_io();
    finish_write();
    check_io();
    wait_key();
}

bool console_control(int byte) {
    return byte == 7 || byte == 8 || byte == 10 || byte == 13;
}

void show_bytes() {
    clear_screen();
    for (int row = 0; row < 16; ++row) {
        char bytes[16];
        for (int i = 0; i < 16; ++i) {
            const int byte = row * 16 + i;
            bytes[i] = static_cast<char>(console_control(byte) ? '.' : byte);
        }
        write_and_wait(Text(bytes, sizeof bytes));
        write_checked_line({});
    }
    // An OSC title, a colour and a C1 erase, as a terminal would read them.
    write_checked_line("\x1b]2;owned\x07\x1b[31mred\x9b"
                       "2J\x1b"
                       "c");
    write_checked_line("A\x07"
                       "B\bC\rD");
    write_text("E\nF");
    check_io();
    finish_write();
    check_io();
    wait_key();
}

void line_and_wait(Text text) {
    write_checked_line(text);
    wait_key();
}

void fill_grid() {
    clear_screen();
    write_checked_line("one");
    line_and_wait("two");
    write_and_wait("abcdefghijklmnopqrst"); // exactly as wide as the window
    line_and_wait({});
    write_checked_line("five");
    write_and_wait("bottom");
    write_and_wait("BCDEFGHIJKLMNO"); // up to the bottom-right cell
    write_checked_line("six");
    line_and_wait("seven");
}

} // namespace

int main(int argc, char** argv) {
    console::setup();
    const char* scenario = argc > 1 ? argv[1] : "read";
    if (std::strcmp(scenario, "keys") == 0) {
        show_keys();
    } else if (std::strcmp(scenario, "bytes") == 0) {
        show_bytes();
    } else if (std::strcmp(scenario, "grid") == 0) {
        fill_grid();
    } else if (std::strcmp(scenario, "wait") == 0) {
        write_and_wait("wait");
    } else if (std::strcmp(scenario, "range") == 0) {
        write_as_16_bits(read_checked_number());
    } else {
        read_numbers();
    }
    platform::exit_process(0);
}

// The platform seam in a browser page: the console is the page's xterm.js
// terminal, drawn and read exactly as a POSIX terminal is.
//
// Output goes through the shared terminal drawing (terminal_screen.h), each
// finished operation handed to the terminal in one write. Input is what the
// terminal gives for the keys typed, as UTF-8 bytes, fed with the time
// between them to the same decoder as on POSIX. The JavaScript side of the
// seam is platform_web.js.
#include <emscripten.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "key_decoder.h"
#include "platform.h"
#include "terminal_screen.h"

// The page's side, in platform_web.js.
extern "C" {
void qv_web_window(std::uint32_t* columns, std::uint32_t* rows);
void qv_web_send(const char* bytes, std::size_t count);
// Waits for the bytes of the next key presses, at most timeout_ms when that
// is not negative; answers how many it gave (0: the time ran out) and when
// they arrived, in the milliseconds of emscripten_get_now.
int qv_web_read(std::uint8_t* buffer, int capacity, int timeout_ms, double* arrival_ms);
std::uint32_t qv_web_code_start();
}

namespace {

using platform::Key;
using platform::Position;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int INPUT_CAPACITY = 256;
constexpr int NO_TIMEOUT = -1;

// Everything the platform keeps, for the one run of this instance.
struct WebTerminal {
    bool opened;
    platform::Console console;
    terminal_screen::Screen screen;
    std::uint8_t input[INPUT_CAPACITY];
    int input_count;
    int input_next;
    double input_arrival; // when the bytes of the last read came
    double last_byte_arrival;
    key_decoder::TerminalDecoder keys;
    key_decoder::KeyQueue decoded;
};

WebTerminal terminal;

key_decoder::Duration elapsed(double from_ms, double to_ms) {
    return std::chrono::duration_cast<key_decoder::Duration>(Milliseconds{to_ms - from_ms});
}

void decode_next_byte() {
    const std::uint8_t byte = terminal.input[terminal.input_next++];
    // Bytes of one read came together: the timer runs per byte.
    const key_decoder::Duration since_previous =
        elapsed(terminal.last_byte_arrival, terminal.input_arrival);
    terminal.last_byte_arrival = terminal.input_arrival;
    key_decoder::hold(terminal.decoded,
                      key_decoder::terminal_byte(terminal.keys, byte, since_previous));
}

// Sleeps until keys come; while an escape sequence is unfinished, at most
// for what is left of its timeout, so that a lone Esc becomes the Esc key.
void await_input() {
    int timeout_ms = NO_TIMEOUT;
    if (key_decoder::sequence_pending(terminal.keys)) {
        const key_decoder::Duration quiet =
            elapsed(terminal.last_byte_arrival, emscripten_get_now());
        if (quiet >= key_decoder::ESCAPE_TIMEOUT) {
            key_decoder::hold(terminal.decoded, key_decoder::terminal_pause(terminal.keys, quiet));
            return;
        }
        timeout_ms = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(key_decoder::ESCAPE_TIMEOUT - quiet)
                .count());
    }
    const int count =
        qv_web_read(terminal.input, INPUT_CAPACITY, timeout_ms, &terminal.input_arrival);
    terminal.input_count = count;
    terminal.input_next = 0;
}

} // namespace

namespace platform {

Console open() {
    if (terminal.opened) {
        return terminal.console;
    }
    terminal.opened = true;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    qv_web_window(&columns, &rows);
    terminal.console.window = {1, 1, columns, rows};
    terminal.console.cursor = {1, 1};
    terminal.console.attribute = 0;
    terminal.console.cells = true;
    terminal.keys = key_decoder::terminal_decoder(true);
    terminal.last_byte_arrival = emscripten_get_now();
    terminal_screen::start(terminal.screen, terminal.console.window, true, qv_web_send);
    return terminal.console;
}

void clear(std::uint8_t) {
    terminal_screen::clear(terminal.screen);
}

void set_cursor(Position cursor) {
    terminal_screen::set_cursor(terminal.screen, cursor);
}

void put(std::uint8_t byte, std::uint8_t) {
    terminal_screen::put(terminal.screen, byte);
}

void scroll_up(std::uint8_t) {
    terminal_screen::scroll_up(terminal.screen);
}

void pass_byte(std::uint8_t byte) {
    terminal_screen::pass_byte(terminal.screen, byte);
}

// The terminal's write only queues the bytes for its parser. It refuses
// them only beyond some 50 MB not yet parsed, and then by throwing, which
// breaks off the run with an error in the page rather than letting it go
// on; one run writes a few kilobytes, and the parser catches up while the
// program waits for keys. So every flush here has been written.
bool flush() {
    terminal_screen::flush(terminal.screen, terminal.console.cells);
    return true;
}

Key next_key() {
    for (;;) {
        if (const std::optional<Key> key = key_decoder::take(terminal.decoded)) {
            return *key;
        }
        if (terminal.input_next < terminal.input_count) {
            decode_next_byte();
        } else {
            await_input();
        }
    }
}

// The page has no standard output of its own: what a console program
// writes there shows on its console, at the cursor.
bool write_stdout(const char* bytes, std::size_t count) {
    terminal_screen::send_held(terminal.screen);
    qv_web_send(bytes, count);
    terminal_screen::forget_cursor(terminal.screen);
    return true;
}

std::uint32_t code_place(const void* address) {
    // A code address here is an offset in the module's bytes (the return
    // address comes from platform_web.js). DWARF counts from the start of
    // the code section.
    const auto in_module = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    return in_module - qv_web_code_start();
}

void exit_process(int status) {
    terminal_screen::send_held(terminal.screen);
    // Ends the instance: the page's onExit hears the status.
    emscripten_force_exit(status);
    __builtin_unreachable();
}

} // namespace platform

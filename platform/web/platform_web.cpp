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

#include "platform/platform.h"
#include "terminal/key_input.h"
#include "terminal/terminal_screen.h"

// The page's side, in platform_web.js.
extern "C" {
void qv_web_window(std::uint32_t* columns, std::uint32_t* rows);
void qv_web_send(const char* bytes, std::size_t count);
// Waits for the bytes of the next key presses, at most timeout_ms when that
// is not negative; answers how many it gave (0: the time ran out) and when
// they arrived, in the milliseconds of emscripten_get_now.
int qv_web_read(std::uint8_t* buffer, int capacity, int timeout_ms, double* arrival_ms);
// Where the contents of the module's code section start and end, in its
// bytes.
std::uint32_t qv_web_code_start();
std::uint32_t qv_web_code_end();
}

namespace {

using platform::Key;
using platform::Position;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Everything the platform keeps, for the one run of this instance.
struct WebTerminal {
    bool opened;
    platform::Console console;
    terminal_screen::Screen screen;
    key_input::KeyInput keys;
};

WebTerminal terminal;

key_input::Moment moment_of(double milliseconds) {
    return std::chrono::duration_cast<key_input::Moment>(Milliseconds{milliseconds});
}

key_input::Moment now() {
    return moment_of(emscripten_get_now());
}

// Sleeps until keys come, at most for the timeout when there is one. The
// page's input never ends.
key_input::Arrival read_input(std::uint8_t* buffer, std::size_t capacity,
                              std::chrono::milliseconds timeout) {
    double arrival_ms = 0;
    const int count = qv_web_read(buffer, static_cast<int>(capacity),
                                  static_cast<int>(timeout.count()), &arrival_ms);
    return {static_cast<std::size_t>(count), false, moment_of(arrival_ms)};
}

constexpr key_input::Source INPUT_SOURCE{read_input, now};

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
    terminal.keys = key_input::from_terminal(true);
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
    return key_input::next_key(terminal.keys, INPUT_SOURCE);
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
    // Where the engine named no frame there is no address in the code
    // (the stop stepped back from 0): the place is then 0, never a number
    // wrapped around the code section's start.
    const auto in_module = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    const std::uint32_t code_start = qv_web_code_start();
    if (in_module < code_start || in_module >= qv_web_code_end()) {
        return 0;
    }
    return in_module - code_start;
}

void exit_process(int status) {
    terminal_screen::send_held(terminal.screen);
    // Ends the instance: the page's onExit hears the status.
    emscripten_force_exit(status);
    __builtin_unreachable();
}

} // namespace platform

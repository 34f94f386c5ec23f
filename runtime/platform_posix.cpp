// The platform seam on a POSIX system: standard input and output as a
// terminal, or as plain byte streams when they are files or pipes.
//
// On a terminal the console layer's window is the whole screen and its
// cursor is the truth; the terminal is sent only these sequences:
//   ESC [ row ; column H   place the cursor (CUP), wherever the terminal's
//                          idea of it could differ from the layer's
//   ESC [ H ESC [ 2 J      home the cursor and erase the screen (ED)
//   LF on the bottom row   scroll the screen up one row
// and, for every byte put into a cell, the UTF-8 (or ASCII) of its glyph.
// No colour, attribute or mode is ever set.
//
// Input from a terminal is read raw for the whole run; the modes found at
// start-up are put back at every way out: the normal end, a run-time stop,
// and every signal that ends or stops the process.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <langinfo.h>
#include <link.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "glyphs.h"
#include "key_decoder.h"
#include "platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Position;

// The monotonic clock read directly: steady_clock::now() lives in the C++
// library, and would make every run load and start all of it for this one
// call.
Clock::time_point monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Clock::time_point{std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec})};
}

#ifdef VDSUSP
constexpr int DELAYED_SUSPEND_CHARACTER = VDSUSP;
#else
constexpr int DELAYED_SUSPEND_CHARACTER = -1; // the system has no Ctrl+Y suspend
#endif

constexpr int INPUT = STDIN_FILENO;
constexpr int OUTPUT = STDOUT_FILENO;
constexpr platform::Window FALLBACK_WINDOW{1, 1, 80, 24};

// What the process was given at start-up.
bool opened = false;
platform::Console console;
bool input_is_terminal;
bool utf8;

// ---- Terminal modes --------------------------------------------------------

termios original_modes;
termios raw_modes;
// Whether the terminal is in raw_modes and owes a restore; the signal
// handlers read it too.
std::atomic<bool> raw_active{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The signals whose default action ends the process.
constexpr int ENDING_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
                                  SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];
struct sigaction previous_ending_actions[ENDING_SIGNAL_COUNT];
struct sigaction previous_stop_action;
struct sigaction previous_continue_action;

// Set by SIGCONT: whatever ran meanwhile may have moved the terminal's cursor.
volatile std::sig_atomic_t continued = 0;

termios raw_from(const termios& modes) {
    termios raw = modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG; // Ctrl+C and Ctrl+\ keep their default meaning
    // Ctrl+S arrives as 19 and Enter as 13; a CR that the driver dropped or
    // turned into LF would never end a line.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VSUSP] = _POSIX_VDISABLE; // Ctrl+Z arrives as 26
    if (DELAYED_SUSPEND_CHARACTER >= 0) {
        raw.c_cc[DELAYED_SUSPEND_CHARACTER] = _POSIX_VDISABLE; // Ctrl+Y arrives as 25
    }
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// The two mode changes are async-signal-safe: the handlers use them.
// TCSANOW, never TCSAFLUSH, so that keys typed ahead survive. Callers
// outside a handler block signals around them (block_signals), which also
// keeps SIGTTOU from stopping tcsetattr.
void restore_modes() {
    if (raw_active.exchange(false)) {
        tcsetattr(INPUT, TCSANOW, &original_modes);
    }
}

void enter_raw_modes() {
    // From the background the terminal belongs to someone else; the
    // process gets it back with the SIGCONT of being brought to the front.
    if (tcgetpgrp(INPUT) != getpgrp()) {
        return;
    }
    raw_active.store(true); // first, so that a restore never misses the change
    tcsetattr(INPUT, TCSANOW, &raw_modes);
}

sigset_t block_signals() {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    return previous;
}

void unblock_signals(const sigset_t& previous) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// A signal that ends the process: the terminal is given back, the action
// the signal had before takes over again, and the signal is raised anew
// (delivered when the handler returns), so the process ends by it as it
// would have.
void on_ending_signal(int signal) {
    restore_modes();
    for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        if (ENDING_SIGNALS[i] == signal) {
            sigaction(signal, &previous_ending_actions[i], nullptr);
        }
    }
    raise(signal);
}

// SIGTSTP from outside (Ctrl+Z itself is a key here): give the terminal
// back, stop by the default action, and take the terminal again once
// continued.
void on_stop_signal(int) {
    const int saved_errno = errno;
    restore_modes();
    struct sigaction stop_by_default {};
    struct sigaction ours {};
    stop_by_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_by_default.sa_mask);
    sigaction(SIGTSTP, &stop_by_default, &ours);
    sigset_t stop_only;
    sigemptyset(&stop_only);
    sigaddset(&stop_only, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_only, nullptr); // the process stops here
    sigaction(SIGTSTP, &ours, nullptr);
    enter_raw_modes();
    errno = saved_errno;
}

void on_continue_signal(int) {
    const int saved_errno = errno;
    continued = 1;
    enter_raw_modes();
    errno = saved_errno;
}

// A signal that was ignored at start-up stays ignored.
void install_handler(int signal, void (*handler)(int), int flags, struct sigaction* previous) {
    sigaction(signal, nullptr, previous);
    const bool ignored = (previous->sa_flags & SA_SIGINFO) == 0 && previous->sa_handler == SIG_IGN;
    if (ignored) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask); // no handler runs inside another
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void take_terminal() {
    raw_modes = raw_from(original_modes);
    for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        install_handler(ENDING_SIGNALS[i], on_ending_signal, 0, &previous_ending_actions[i]);
    }
    install_handler(SIGTSTP, on_stop_signal, SA_RESTART, &previous_stop_action);
    install_handler(SIGCONT, on_continue_signal, SA_RESTART, &previous_continue_action);
    const sigset_t previous = block_signals();
    enter_raw_modes();
    unblock_signals(previous);
}

// ---- Start-up facts --------------------------------------------------------

bool locale_speaks_utf8() {
    char previous[256];
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::strncpy(previous, current != nullptr ? current : "C", sizeof previous - 1);
    previous[sizeof previous - 1] = '\0';
    bool answer = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        answer = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
    }
    std::setlocale(LC_CTYPE, previous);
    return answer;
}

platform::Window terminal_window() {
    winsize size{};
    if (ioctl(OUTPUT, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return FALLBACK_WINDOW;
    }
    return {1, 1, size.ws_col, size.ws_row};
}

// ---- Output ----------------------------------------------------------------

// Room for the largest operation of the layer (a full line erased is some
// 3 KiB of moves and glyphs); a larger one goes out in parts.
constexpr std::size_t OUTPUT_CAPACITY = 16384;
char output[OUTPUT_CAPACITY];
std::size_t output_count = 0;

Position layer_cursor{1, 1}; // where the next put lands
Position screen_cursor{1, 1};
bool screen_cursor_known = false; // false: the terminal's cursor may stand anywhere

void write_all(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(OUTPUT, bytes, count);
        if (written >= 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{OUTPUT, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            return; // the console's own failures are not reported
        }
    }
}

void send_output() {
    write_all(output, output_count);
    output_count = 0;
}

void append(const char* bytes, std::size_t count) {
    if (output_count + count > OUTPUT_CAPACITY) {
        send_output();
    }
    std::memcpy(output + output_count, bytes, count);
    output_count += count;
}

void append_decimal(std::uint32_t number) {
    char digits[10];
    std::size_t count = 0;
    do {
        digits[sizeof digits - 1 - count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    append(digits + sizeof digits - count, count);
}

void move_screen_cursor(Position position) {
    append("\x1b[", 2);
    append_decimal(position.row);
    append(";", 1);
    append_decimal(position.column);
    append("H", 1);
    screen_cursor = position;
    screen_cursor_known = true;
}

void place_screen_cursor(Position position) {
    if (continued != 0) {
        continued = 0;
        screen_cursor_known = false;
    }
    const bool there = screen_cursor_known && screen_cursor.column == position.column &&
                       screen_cursor.row == position.row;
    if (!there) {
        move_screen_cursor(position);
    }
}

// ---- Input -----------------------------------------------------------------

constexpr std::size_t INPUT_CAPACITY = 256;
std::uint8_t input[INPUT_CAPACITY];
std::size_t input_count = 0;
std::size_t input_next = 0;
Clock::time_point input_arrival; // when the bytes of the last read came
Clock::time_point last_byte_arrival;
bool input_ended = false;

key_decoder::TerminalDecoder terminal_keys;
key_decoder::StreamDecoder stream_keys;
key_decoder::Keys decoded{};
int decoded_next = 0;

void take_keys(const key_decoder::Keys& keys) {
    decoded = keys;
    decoded_next = 0;
}

void end_input() {
    // An Esc still waiting for its timeout was a key all the same.
    take_keys(key_decoder::terminal_pause(terminal_keys, Clock::duration::max()));
    input_ended = true;
}

void decode_next_byte() {
    const std::uint8_t byte = input[input_next++];
    if (!input_is_terminal) {
        take_keys(key_decoder::stream_byte(stream_keys, byte));
        return;
    }
    // Bytes of one read came together: the timer runs per byte.
    const Clock::duration since_previous = input_arrival - last_byte_arrival;
    last_byte_arrival = input_arrival;
    take_keys(key_decoder::terminal_byte(terminal_keys, byte, since_previous));
}

// One read of what is there; blocks until something is. A terminal that
// hangs up reads as 0 bytes or EIO, and ends the input like end of file.
void read_input() {
    const ssize_t count = read(INPUT, input, INPUT_CAPACITY);
    if (count > 0) {
        input_count = static_cast<std::size_t>(count);
        input_next = 0;
        input_arrival = monotonic_now();
    } else if (count < 0 && errno == EINTR) {
        return;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd ready{INPUT, POLLIN, 0};
        poll(&ready, 1, -1);
    } else {
        end_input();
    }
}

// While an escape sequence is unfinished the wait is bounded by what is
// left of its timeout; otherwise the read blocks for as long as it takes.
void await_input() {
    if (!input_is_terminal || !key_decoder::sequence_pending(terminal_keys)) {
        read_input();
        return;
    }
    const Clock::duration quiet = monotonic_now() - last_byte_arrival;
    if (quiet >= key_decoder::ESCAPE_TIMEOUT) {
        take_keys(key_decoder::terminal_pause(terminal_keys, quiet));
        return;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(key_decoder::ESCAPE_TIMEOUT - quiet);
    pollfd ready{INPUT, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
        read_input();
    }
}

// ---- Program file ----------------------------------------------------------

struct CodeLookup {
    std::uintptr_t address;
    std::uintptr_t load_bias;
};

int find_loaded_object(dl_phdr_info* info, std::size_t, void* data) {
    auto* lookup = static_cast<CodeLookup*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && lookup->address >= start &&
            lookup->address < start + segment.p_memsz) {
            lookup->load_bias = info->dlpi_addr;
            return 1;
        }
    }
    return 0;
}

} // namespace

namespace platform {

Console open() {
    if (opened) {
        return console;
    }
    opened = true;
    input_is_terminal = isatty(INPUT) == 1 && tcgetattr(INPUT, &original_modes) == 0;
    const bool output_is_terminal = isatty(OUTPUT) == 1;
    utf8 = locale_speaks_utf8();
    console.window = output_is_terminal ? terminal_window() : FALLBACK_WINDOW;
    console.cursor = {console.window.left, console.window.top};
    console.attribute = 0;
    console.cells = output_is_terminal;
    layer_cursor = console.cursor;
    terminal_keys = key_decoder::terminal_decoder(utf8);
    stream_keys = key_decoder::stream_decoder();
    if (input_is_terminal) {
        take_terminal();
    }
    return console;
}

void clear(std::uint8_t) {
    append("\x1b[H\x1b[2J", 7);
    screen_cursor = {console.window.left, console.window.top};
    screen_cursor_known = true;
}

void set_cursor(Position cursor) {
    layer_cursor = cursor;
}

void put(std::uint8_t byte, std::uint8_t) {
    place_screen_cursor(layer_cursor);
    char glyph[4];
    append(glyph, glyphs::terminal_glyph(byte, utf8, glyph));
    if (layer_cursor.column >= console.window.right) {
        // The terminal defers its wrap after the last column; where its
        // cursor stands now is its own affair, so the next put moves it.
        screen_cursor_known = false;
    } else {
        ++screen_cursor.column;
    }
}

void scroll_up(std::uint8_t) {
    const std::uint32_t bottom = console.window.bottom;
    if (!screen_cursor_known || screen_cursor.row != bottom) {
        move_screen_cursor({console.window.left, bottom});
    }
    append("\n", 1);
    screen_cursor_known = false; // the driver may add a carriage return to it
}

void pass_byte(std::uint8_t byte) {
    const char shown = static_cast<char>(byte);
    append(&shown, 1);
}

void flush() {
    if (console.cells) {
        place_screen_cursor(layer_cursor);
    }
    send_output();
}

Key next_key() {
    for (;;) {
        if (decoded_next < decoded.count) {
            return decoded.key[decoded_next++];
        }
        if (input_ended) {
            return {Key::Kind::end_of_input, 0};
        }
        if (input_next < input_count) {
            decode_next_byte();
        } else {
            await_input();
        }
    }
}

bool write_stdout(const char* bytes, std::size_t count) {
    if (output_count > 0) {
        send_output();
    }
    ssize_t written;
    do {
        written = write(OUTPUT, bytes, count);
    } while (written < 0 && errno == EINTR);
    screen_cursor_known = false;
    return written >= 0 && static_cast<std::size_t>(written) == count;
}

std::uint32_t code_place(const void* address) {
    // The program file's own addresses: for a position-independent program
    // the run-time address less where it was loaded, otherwise the address.
    CodeLookup lookup{reinterpret_cast<std::uintptr_t>(address), 0};
    dl_iterate_phdr(find_loaded_object, &lookup);
    return static_cast<std::uint32_t>(lookup.address - lookup.load_bias);
}

void exit_process(int status) {
    if (output_count > 0) {
        send_output();
    }
    const sigset_t previous = block_signals();
    restore_modes();
    unblock_signals(previous);
    std::exit(status);
}

} // namespace platform

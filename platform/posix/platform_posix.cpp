// The platform seam on a POSIX system: standard input and output as a
// terminal, or as plain byte streams when they are files or pipes.
//
// On a terminal the console layer's window is the whole screen, drawn with
// the few sequences listed in terminal_screen.h; no colour, attribute or
// mode is ever set. When the terminal's picture of the window may be gone
// (after a suspend, whatever ran meanwhile wrote over it; after a change of
// its size) the whole window is drawn again, by the next operation or,
// while a key is awaited, at once. The signals only set a flag and wake the
// wait; the drawing is never done inside a handler.
//
// Input from a terminal is read raw for the whole run; the modes found at
// start-up are put back at every way out: the normal end, a run-time stop,
// and every signal that ends or suspends the process.
//
// Everything here is POSIX but one thing: where the program file was
// loaded, for the place in a stop report (load_bias below).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>

#include <link.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/locale_character_set.h"
#include "terminal/key_input.h"
#include "terminal/terminal_screen.h"
#include "terminal/write_all.h"

namespace {

#ifdef VDSUSP
constexpr int DELAYED_SUSPEND_CHARACTER = VDSUSP;
#else
constexpr int DELAYED_SUSPEND_CHARACTER = -1; // the system has no Ctrl+Y suspend
#endif

constexpr int INPUT = STDIN_FILENO;
constexpr int OUTPUT = STDOUT_FILENO;
constexpr platform::Window FALLBACK_WINDOW{1, 1, 80, 24};

// The signals whose default action ends the process.
constexpr int ENDING_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
                                  SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

static_assert(std::atomic<bool>::is_always_lock_free);

// The whole state of the platform.
struct PosixTerminal {
    // What the process was given at start-up.
    bool opened;
    platform::Console console;
    bool input_is_terminal;
    // The set of the terminal's locale, for the glyphs shown and the keys typed.
    character_set::CharacterSet character_set;

    // Output: what the current console operation draws, and whether a
    // write of it has failed.
    terminal_screen::Screen screen;
    bool output_failed;

    // Input: the bytes read, and the keys decoded from them.
    key_input::KeyInput keys;

    // ---- Touched by the signal handlers --------------------------------
    // Written before the first handler is installed, or lock-free atomic.
    termios original_modes;
    termios raw_modes;
    // Whether the terminal is in raw_modes and owes a restore.
    std::atomic<bool> raw_active;
    // Set by SIGCONT: whatever ran meanwhile may have written over the screen.
    volatile std::sig_atomic_t continued;
    // Set by SIGWINCH: the terminal's size may have changed.
    volatile std::sig_atomic_t resized;
    // A pipe to itself: a handler writes a byte, so that a wait for a key
    // wakes up to repaint; -1 while there is none.
    int wake_read = -1;
    int wake_write = -1;
    struct sigaction previous_ending_actions[ENDING_SIGNAL_COUNT];
    struct sigaction previous_suspend_action;
    struct sigaction previous_continue_action;
    struct sigaction previous_resize_action;
    // ---- End of what the signal handlers touch -------------------------
};

PosixTerminal terminal{};

// The monotonic clock read directly: steady_clock::now() lives in the C++
// library, and would make every run load and start all of it for this one
// call.
key_input::Moment now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::duration_cast<key_input::Moment>(std::chrono::seconds{now.tv_sec} +
                                                         std::chrono::nanoseconds{now.tv_nsec});
}

// ---- Terminal modes --------------------------------------------------------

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
// keeps SIGTTOU from suspending tcsetattr.
void restore_modes() {
    if (terminal.raw_active.exchange(false)) {
        tcsetattr(INPUT, TCSANOW, &terminal.original_modes);
    }
}

void enter_raw_modes() {
    if (!terminal.input_is_terminal) {
        return;
    }
    // From the background the terminal belongs to someone else; the
    // process gets it back with the SIGCONT of being brought to the front.
    if (tcgetpgrp(INPUT) != getpgrp()) {
        return;
    }
    terminal.raw_active.store(true); // first, so that a restore never misses the change
    tcsetattr(INPUT, TCSANOW, &terminal.raw_modes);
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
            sigaction(signal, &terminal.previous_ending_actions[i], nullptr);
        }
    }
    raise(signal);
}

// SIGTSTP from outside (Ctrl+Z itself is a key here): give the terminal
// back, be suspended by the default action, and take the terminal again once
// continued.
void on_suspend_signal(int) {
    const int saved_errno = errno;
    restore_modes();
    struct sigaction suspend_by_default {};
    struct sigaction ours {};
    suspend_by_default.sa_handler = SIG_DFL;
    sigemptyset(&suspend_by_default.sa_mask);
    sigaction(SIGTSTP, &suspend_by_default, &ours);
    sigset_t suspend_only;
    sigemptyset(&suspend_only);
    sigaddset(&suspend_only, SIGTSTP);
    raise(SIGTSTP);
    // cppcheck-suppress unreachableCode ; raise returns: the process goes on once continued
    sigprocmask(SIG_UNBLOCK, &suspend_only, nullptr); // the process is suspended here
    sigaction(SIGTSTP, &ours, nullptr);
    enter_raw_modes();
    errno = saved_errno;
}

// Wakes a wait for a key. A full pipe has a wake-up waiting already.
void wake() {
    if (terminal.wake_write >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(terminal.wake_write, &byte, 1);
    }
}

void on_continue_signal(int) {
    const int saved_errno = errno;
    terminal.continued = 1;
    enter_raw_modes();
    wake();
    errno = saved_errno;
}

void on_resize_signal(int) {
    const int saved_errno = errno;
    terminal.resized = 1;
    wake();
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

// The one place where the terminal is made raw; every way out gives it
// back through restore_modes.
void take_terminal() {
    terminal.raw_modes = raw_from(terminal.original_modes);
    for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        install_handler(ENDING_SIGNALS[i], on_ending_signal, 0,
                        &terminal.previous_ending_actions[i]);
    }
    install_handler(SIGTSTP, on_suspend_signal, SA_RESTART, &terminal.previous_suspend_action);
    const sigset_t previous = block_signals();
    enter_raw_modes();
    unblock_signals(previous);
}

// The wake-up pipe, and the handlers of the signals that call for a
// repaint: a terminal on either side can be suspended and continued, and
// one on the output side resized.
// A descriptor of the pipe moved above the standard three: with standard
// input closed, pipe() would give its number to the pipe, which would then
// be read as the keyboard.
int above_standard_streams(int descriptor) {
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(descriptor);
    if (moved >= 0) {
        fcntl(moved, F_SETFL, fcntl(moved, F_GETFL) | O_NONBLOCK);
    }
    return moved;
}

void watch_terminal(bool output_is_terminal) {
    int ends[2];
    if (pipe(ends) == 0) {
        terminal.wake_read = above_standard_streams(ends[0]);
        terminal.wake_write = above_standard_streams(ends[1]);
    }
    install_handler(SIGCONT, on_continue_signal, SA_RESTART, &terminal.previous_continue_action);
    if (output_is_terminal) {
        install_handler(SIGWINCH, on_resize_signal, SA_RESTART, &terminal.previous_resize_action);
    }
}

// ---- Start-up facts --------------------------------------------------------

// The terminal's size, or none when it tells none (or a size of 0).
bool terminal_size(terminal_screen::Size& size) {
    winsize reported{};
    if (ioctl(OUTPUT, TIOCGWINSZ, &reported) != 0 || reported.ws_col == 0 || reported.ws_row == 0) {
        return false;
    }
    size = {reported.ws_col, reported.ws_row};
    return true;
}

platform::Window terminal_window() {
    terminal_screen::Size size{};
    if (!terminal_size(size)) {
        return FALLBACK_WINDOW;
    }
    return {1, 1, size.columns, size.rows};
}

// ---- Output ----------------------------------------------------------------

// A part of the bytes to standard output; 0 when it must wait or was interrupted.
long write_some(const char* bytes, std::size_t count) {
    const ssize_t written = write(OUTPUT, bytes, count);
    if (written >= 0) {
        return written;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{OUTPUT, POLLOUT, 0};
        poll(&ready, 1, -1);
        return 0;
    }
    return errno == EINTR ? 0 : -1;
}

// A failure is kept for flush to answer: the operation that sent the bytes
// has failed, not the bytes that come after it.
void send_to_output(const char* bytes, std::size_t count) {
    if (!write_all(bytes, count, write_some)) {
        terminal.output_failed = true;
    }
}

bool in_foreground() {
    return tcgetpgrp(OUTPUT) == getpgrp();
}

// What the signals asked for: after a suspend and continue the screen may
// show anything, and after a resize the window stands elsewhere in it. A
// job continued in the background leaves the screen to the foreground's
// until it is brought there.
void notice_terminal_changes() {
    if (terminal.continued != 0 && in_foreground()) {
        terminal.continued = 0;
        terminal_screen::repaint(terminal.screen);
    }
    if (terminal.resized != 0) {
        terminal.resized = 0;
        terminal_screen::Size size{};
        if (terminal_size(size)) {
            terminal_screen::resize(terminal.screen, size);
        }
    }
}

// While a key is awaited, the repaint is drawn at once.
void repaint_if_due() {
    if (!terminal.console.cells) {
        return;
    }
    notice_terminal_changes();
    if (terminal.screen.repaint_due) {
        terminal_screen::flush(terminal.screen, true);
    }
}

void drain_wake_ups() {
    char bytes[64];
    while (read(terminal.wake_read, bytes, sizeof bytes) > 0) {
    }
}

// ---- Input -----------------------------------------------------------------

// One read. An interrupted read gives nothing, and so does one on an input
// that another process sharing it made non-blocking, after waiting until
// bytes are there.
key_input::Arrival read_now(std::uint8_t* buffer, std::size_t capacity) {
    const ssize_t count = read(INPUT, buffer, capacity);
    if (count > 0) {
        return {static_cast<std::size_t>(count), false, now()};
    }
    if (count < 0 && errno == EINTR) {
        return {0, false, {}};
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd ready{INPUT, POLLIN, 0};
        poll(&ready, 1, -1);
        return {0, false, {}};
    }
    // A terminal that hangs up reads as 0 bytes or EIO, and ends the input
    // like end of file.
    return {0, true, {}};
}

// One read of what is there; blocks until something is, or the timeout
// has passed, or a signal asks for a repaint (which is drawn before the
// wait, and gives no bytes). WAIT_FOREVER is poll's own -1: no timeout.
//
// A job in the background reads its terminal at once: the read is what the
// terminal driver answers with SIGTTIN (the job is suspended until fg), or with
// EIO where that signal is ignored, whereas a poll there would wait for
// good.
key_input::Arrival read_input(std::uint8_t* buffer, std::size_t capacity,
                              std::chrono::milliseconds timeout) {
    if (timeout == key_input::WAIT_FOREVER && terminal.input_is_terminal &&
        tcgetpgrp(INPUT) != getpgrp()) {
        return read_now(buffer, capacity);
    }
    repaint_if_due();
    pollfd ready[2] = {{INPUT, POLLIN, 0}, {terminal.wake_read, POLLIN, 0}};
    if (poll(ready, 2, static_cast<int>(timeout.count())) <= 0) {
        return {0, false, {}};
    }
    if (ready[1].revents != 0) {
        drain_wake_ups();
        return {0, false, {}};
    }
    return read_now(buffer, capacity);
}

constexpr key_input::Source INPUT_SOURCE{read_input, now};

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

// How far the loader moved the program file holding a code address from
// the addresses the file itself gives: 0 for a program linked at a fixed
// address. The one call here that POSIX lacks (the ELF systems have it).
std::uintptr_t load_bias(std::uintptr_t address) {
    CodeLookup lookup{address, 0};
    dl_iterate_phdr(find_loaded_object, &lookup);
    return lookup.load_bias;
}

} // namespace

namespace platform {

Console open() {
    if (terminal.opened) {
        return terminal.console;
    }
    terminal.opened = true;
    terminal.input_is_terminal =
        isatty(INPUT) == 1 && tcgetattr(INPUT, &terminal.original_modes) == 0;
    const bool output_is_terminal = isatty(OUTPUT) == 1;
    // Only a terminal shows glyphs or sends characters; with both sides
    // streams the locale is never looked up, and the run pays nothing for
    // loading it.
    terminal.character_set = terminal.input_is_terminal || output_is_terminal
                                 ? character_set::of_locale()
                                 : character_set::ASCII;
    Console& console = terminal.console;
    console.window = output_is_terminal ? terminal_window() : FALLBACK_WINDOW;
    console.cursor = {console.window.left, console.window.top};
    console.attribute = 0;
    console.cells = output_is_terminal;
    terminal_screen::start(terminal.screen, console.window, terminal.character_set, send_to_output);
    terminal.keys = terminal.input_is_terminal ? key_input::from_terminal(terminal.character_set)
                                               : key_input::from_stream();
    if (terminal.input_is_terminal) {
        take_terminal();
    }
    if (terminal.input_is_terminal || output_is_terminal) {
        watch_terminal(output_is_terminal);
    }
    return console;
}

void clear(std::uint8_t) {
    terminal_screen::clear(terminal.screen);
}

void set_cursor(Position cursor) {
    terminal_screen::set_cursor(terminal.screen, cursor);
}

void put(std::uint8_t byte, std::uint8_t) {
    notice_terminal_changes();
    terminal_screen::put(terminal.screen, byte);
}

void scroll_up(std::uint8_t) {
    terminal_screen::scroll_up(terminal.screen);
}

void pass_byte(std::uint8_t byte) {
    terminal_screen::pass_byte(terminal.screen, byte);
}

bool flush() {
    notice_terminal_changes();
    terminal_screen::flush(terminal.screen, terminal.console.cells);
    const bool written = !terminal.output_failed;
    terminal.output_failed = false;
    return written;
}

// The signal the terminal driver raises for a character, as the user's
// stty left its VINTR and VQUIT; 0 for none.
int signal_of(std::uint8_t character) {
    const cc_t* characters = terminal.raw_modes.c_cc;
    if (characters[VINTR] != _POSIX_VDISABLE && characters[VINTR] == character) {
        return SIGINT;
    }
    if (characters[VQUIT] != _POSIX_VDISABLE && characters[VQUIT] == character) {
        return SIGQUIT;
    }
    return 0;
}

// A terminal that sends Ctrl+C as a sequence of its own (modifyOtherKeys,
// CSI u) sends no byte the driver could turn into SIGINT: the program
// raises the signal itself, as the driver would have, and the key goes
// the way of the byte. (The byte itself never arrives: the driver takes it.)
Key next_key() {
    for (;;) {
        const Key key = key_input::next_key(terminal.keys, INPUT_SOURCE);
        const int signal = terminal.input_is_terminal && key.kind == Key::Kind::character
                               ? signal_of(key.code)
                               : 0;
        if (signal == 0) {
            return key;
        }
        raise(signal);
    }
}

// Waits, as the console's own output does, for an output that would block:
// the stop report is not dropped for a slow reader.
bool write_stdout(const char* bytes, std::size_t count) {
    terminal_screen::send_held(terminal.screen);
    const bool written = write_all(bytes, count, write_some);
    terminal_screen::forget_cursor(terminal.screen);
    return written;
}

std::uint32_t code_place(const void* address) {
    // The program file's own address, as its debugging information gives it.
    const auto run_time_address = reinterpret_cast<std::uintptr_t>(address);
    return static_cast<std::uint32_t>(run_time_address - load_bias(run_time_address));
}

void exit_process(int status) {
    terminal_screen::send_held(terminal.screen);
    const sigset_t previous = block_signals();
    restore_modes();
    unblock_signals(previous);
    std::exit(status);
}

} // namespace platform

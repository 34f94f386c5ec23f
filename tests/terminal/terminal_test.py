#!/usr/bin/env python3
"""End-to-end tests of the POSIX terminal platform.

The exerciser runs in a real terminal emulator, tmux, on a private server
per test: keys go in with send-keys, the screen comes back with
capture-pane, and the terminal's modes are read with stty before, during
and after the run. The stream cases run the exerciser on pipes and compare
the exact bytes it writes.

    terminal_test.py CASE EXERCISER FIXED_ADDRESS_EXERCISER ADDR2LINE [RUNNER...]
    terminal_test.py --list

RUNNER, for a cross build, is the emulator that runs the exercisers.
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CASES = {}


# The emulator that runs the exerciser of a cross build (qemu), or nothing,
# and the target's addr2line; both from the command line.
RUNNER = []
ADDR2LINE = "addr2line"


def case(function):
    CASES[function.__name__] = function
    return function


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(probe, what, timeout=5.0):
    """Polls probe until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.01)


# ---- What the screen should show --------------------------------------------

PC_PICTURES = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}
CONSOLE_CONTROLS = {7, 8, 10, 13}


def glyph(byte, utf8=True):
    if not utf8:
        return " " if byte == 0 else chr(byte) if 32 <= byte < 127 else "?"
    if byte < 32:
        return PC_PICTURES[byte]
    if byte == 127:
        return "⌂"
    if byte in UNDEFINED:
        return "\ufffd"
    return bytes([byte]).decode("cp1252")


def byte_row(row):
    """The 16 bytes of one row of the bytes scenario."""
    return bytes(ord(".") if b in CONSOLE_CONTROLS else b for b in range(16 * row, 16 * row + 16))


# ---- A terminal running the exerciser ---------------------------------------

MODE_FORMAT = "|".join(
    "#{%s}" % name
    for name in (
        "pane_title", "alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag",
        "keypad_flag", "wrap_flag", "origin_flag", "mouse_any_flag", "mouse_sgr_flag",
        "scroll_region_upper", "scroll_region_lower",
    )
)


def is_runner(name):
    """Whether a process name is the emulator's (cut to 15 bytes, as the kernel keeps it)."""
    return bool(RUNNER) and name == os.path.basename(RUNNER[0])[:15]


class Pane:
    """One tmux server with one pane of a fixed size, running a shell script
    that records the terminal modes before and after the program and its
    exit status."""

    def __init__(self, exerciser, scenario, width=40, height=24, locale="C.UTF-8", before="",
                 stdin="", after=""):
        self.workdir = workdir = tempfile.mkdtemp(prefix="qv-terminal-")
        program = " ".join(shlex.quote(word) for word in RUNNER + [exerciser]) + " " + scenario
        self.socket = "qv-terminal-%d-%d" % (os.getpid(), Pane.count)
        Pane.count += 1
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        # A sanitizer build keeps its crash reports, but leaves the crash
        # signals to the program's own handlers, which are what is tested.
        self.env["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS", ""), "handle_segv=0:handle_sigbus=0:"
                          "handle_sigfpe=0:handle_sigill=0:handle_abort=0"]))
        config = os.path.join(workdir, "tmux.conf")
        with open(config, "w") as out:
            out.write("set -g status off\nset -g default-terminal screen\n")
        script = os.path.join(workdir, "run.sh")
        with open(script, "w") as out:
            out.write(
                f"""cd {shlex.quote(workdir)}
ulimit -c 0
export LANG={locale} LC_ALL={locale}
trap ':' INT QUIT
stty -g > before
{before}
{stdin}{program}
code=$?
{after}
stty -g > after 2>/dev/null
echo $code > status.new && mv status.new status
trap - INT QUIT HUP
exec sleep 30
"""
            )
        self.tmux("-f", config, "new-session", "-d", "-s", "test", "-x", str(width),
                  "-y", str(height), "sh " + shlex.quote(script))
        self.width, self.height = width, height
        self.program = None
        try:
            self.tty = self.display("#{pane_tty}")
            self.before = wait_until(lambda: self.read_file("before"), "stty before the program")
        except BaseException:
            self.__exit__()
            raise

    count = 0

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, *args], env=self.env,
                                capture_output=True, timeout=10)
        check(result.returncode == 0, "tmux %s: %s" % (args, result.stderr.decode()))
        return result.stdout.decode("utf-8", "replace")

    def close(self):
        """Ends the terminal: the server, its pane and whatever still runs there."""
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env,
                       capture_output=True, timeout=10)

    def display(self, form):
        return self.tmux("display", "-p", "-t", "test", form).rstrip("\n")

    def read_file(self, name):
        try:
            with open(os.path.join(self.workdir, name)) as f:
                text = f.read()
        except FileNotFoundError:
            return None
        return text.strip() if text.endswith("\n") else None

    def find_program(self):
        """The exerciser's process: a child of the pane's shell."""
        shell = self.display("#{pane_pid}")
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            parent = stat[stat.rindex(")") + 2:].split()[1]
            if parent == shell and (name.startswith("qv_terminal") or is_runner(name)):
                return int(entry)
        return None

    @property
    def pid(self):
        if self.program is None:
            self.program = wait_until(self.find_program, "the program to start")
        return self.program

    def writes(self):
        """How many write calls the program has made."""
        with open("/proc/%d/io" % self.pid) as f:
            return int(next(line for line in f if line.startswith("syscw:")).split()[1])

    def process_state(self):
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                stat = f.read()
        except OSError:
            return None
        return stat[stat.rindex(")") + 2]

    # Keys: literal text, raw bytes in hex, or tmux key names.
    def type(self, text):
        self.tmux("send-keys", "-t", "test", "-l", text)

    def send(self, hex_bytes):
        self.tmux("send-keys", "-t", "test", "-H", *hex_bytes.split())

    def press(self, *names):
        self.tmux("send-keys", "-t", "test", *names)

    def rows(self):
        text = self.tmux("capture-pane", "-p", "-t", "test")
        return [line.rstrip() for line in text.split("\n")[: self.height]]

    def cursor(self):
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def expect(self, rows, cursor, what):
        """Waits until the screen starts with the rows given (the rest blank)
        and the visible cursor stands at (x, y), counted from 0."""
        wanted = [r.rstrip() for r in rows] + [""] * (self.height - len(rows))
        seen = {}

        def matches():
            seen["rows"], seen["cursor"] = self.rows(), self.cursor()
            return seen["rows"] == wanted and seen["cursor"] == cursor

        try:
            wait_until(matches, what)
        except Failure:
            raise Failure("%s: screen %r cursor %r, wanted %r cursor %r"
                          % (what, seen["rows"], seen["cursor"], wanted, cursor))

    def stty_now(self, flags="-g"):
        result = subprocess.run(["stty", "-F", self.tty, flags], capture_output=True, text=True)
        check(result.returncode == 0, "stty -F %s: %s" % (self.tty, result.stderr))
        return result.stdout.strip()

    def wait_for_raw_input(self):
        """Waits until the program has the terminal raw: keys sent before
        that are the line discipline's, echoed and cooked."""
        wait_until(lambda: "-icanon" in self.stty_now("-a").split(), "raw input")

    def wait_for_end(self, timeout=5.0):
        return int(wait_until(lambda: self.read_file("status"), "the program to end", timeout))

    def expect_modes_given_back(self):
        after = self.read_file("after")
        check(after == self.before, "terminal modes changed: %s became %s" % (self.before, after))


def run_in_pane(exerciser, scenario, steps, **options):
    with Pane(exerciser, scenario, **options) as pane:
        steps(pane)


# ---- Terminal cases ---------------------------------------------------------

ESC_LEFT, ESC_HOME, ESC_END = "1b 5b 44", "1b 5b 48", "1b 5b 46"


@case
def echo_and_line_editing(exerciser, _fixed):
    def steps(pane):
        screen = [">"]

        def line(text, y):
            # Row y shows the text; the rows above it stay as they are.
            while len(screen) <= y:
                screen.append("")
            screen[y] = text

        def at(action, argument, text, y, x, what):
            action(argument)
            line(text, y)
            pane.expect(screen, (x, y), what)

        pane.expect(screen, (2, 0), "the first prompt")
        check(pane.writes() == 2, "the clear and the prompt took %d writes" % pane.writes())
        at(pane.type, "12", "> 12", 0, 4, "echo")
        check(pane.writes() == 4, "two echoed keys took %d writes" % (pane.writes() - 2))
        at(pane.send, ESC_LEFT, "> 12", 0, 3, "Left")
        at(pane.type, "9", "> 19", 0, 4, "overwrite after Left")
        at(pane.send, ESC_HOME, "> 19", 0, 2, "Home")
        at(pane.type, "7", "> 79", 0, 3, "overwrite after Home")
        at(pane.send, ESC_END, "> 79", 0, 4, "End")
        pane.send("0d")
        line("= 79", 1)
        line(">", 2)
        pane.expect(screen, (2, 2), "Enter and the answer")

        # Home and End in every form a terminal sends them.
        at(pane.type, "123", "> 123", 2, 5, "second line")
        variants = [
            ("1b 5b 31 7e", 2, "ESC [ 1 ~"), ("1b 4f 46", 5, "ESC O F"),
            ("1b 5b 37 7e", 2, "ESC [ 7 ~"), ("1b 5b 34 7e", 5, "ESC [ 4 ~"),
            ("1b 4f 48", 2, "ESC O H"), ("1b 5b 38 7e", 5, "ESC [ 8 ~"),
            ("1b 5b 31 3b 35 48", 2, "ESC [ 1 ; 5 H"), ("1b 5b 31 3b 35 46", 5, "ESC [ 1 ; 5 F"),
            ("1b 4f 44", 4, "ESC O D"), ("1b 4f 43", 5, "ESC O C"),
            ("1b 5b 44", 4, "ESC [ D"), ("1b 5b 43", 5, "ESC [ C"),
        ]
        for sequence, x, what in variants:
            at(pane.send, sequence, "> 123", 2, x, what)
        at(pane.send, "7f", "> 12", 2, 4, "Backspace as DEL")
        at(pane.send, "08", "> 1", 2, 3, "Backspace as BS")
        at(pane.send, ESC_LEFT, "> 1", 2, 2, "Left")
        at(pane.send, "7f", "> 1", 2, 2, "Backspace after Left does nothing")
        at(pane.send, ESC_END, "> 1", 2, 3, "End")
        pane.send("0d")
        line("= 1", 3)
        line(">", 4)
        pane.expect(screen, (2, 4), "the third prompt")

        at(pane.type, "56", "> 56", 4, 4, "typing")
        at(pane.send, ESC_LEFT, "> 56", 4, 3, "Left")
        at(pane.send, "1b", ">", 4, 2, "a lone Esc erases the whole line")
        at(pane.type, "77", "> 77", 4, 4, "typing")
        at(pane.send, "19", ">", 4, 2, "Ctrl+Y erases the line")
        at(pane.type, "88", "> 88", 4, 4, "typing")
        at(pane.send, "13", "> 8", 4, 3, "Ctrl+S is Backspace")
        at(pane.send, "1a", "> 8", 4, 3, "Ctrl+Z is ignored")
        # Keys the editor ignores and sequences with no key leave nothing behind.
        ignored = ("1b 5b 41  1b 5b 42  1b 5b 32 7e  1b 5b 33 7e  1b 5b 35 7e  1b 5b 36 7e"
                   "  1b 4f 50  1b 5b 32 31 7e  1b 5b 5b 41  1b 5b 39 39 7e"
                   "  1b 5b 3f 31 3b 32 63  1b 5b 3c 30 3b 31 3b 31 4d  1b 5b 31 20 71")
        pane.send(ignored)
        at(pane.send, "1b 5b 32 30 30 7e 33 1b 5b 32 30 31 7e", "> 83", 4, 4,
           "only the text of a bracketed paste")
        pane.send("1b 4f 4d")
        line("= 83", 5)
        line(">", 6)
        pane.expect(screen, (2, 6), "the keypad's Enter")

        at(pane.send, "1b 4f 6f", "> /", 6, 3, "the keypad's /")
        at(pane.send, "08", ">", 6, 2, "Backspace")
        at(pane.type, "é€", "> é€", 6, 4, "UTF-8 typing, one cell a character")
        at(pane.send, "e2 98 ba", "> é€", 6, 4, "a character outside Windows-1252 is ignored")
        at(pane.send, "1b", ">", 6, 2, "Esc")
        at(pane.type, "0", "> 0", 6, 3, "typing")
        pane.send("0d")
        line("= 0", 7)
        line("end", 8)
        pane.expect(screen, (0, 9), "the end of the loop")
        pane.type("x")
        check(pane.wait_for_end() == 0, "normal end gives status 0")
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "read", steps)


# Keys named as tmux sends them, and the codes the key requests give.
NAMED_KEYS = [
    ("Left", "0 75"), ("Right", "0 77"), ("Up", "0 72"), ("Down", "0 80"),
    ("Home", "0 71"), ("End", "0 79"), ("IC", "0 82"), ("DC", "0 83"),
    ("PPage", "0 73"), ("NPage", "0 81"), ("F1", "0 59"), ("F4", "0 62"),
    ("F5", "0 63"), ("F10", "0 68"), ("F12", "0 134"), ("C-Left", "0 75"),
    ("S-F1", "0 59"), ("BSpace", "8"), ("Enter", "13"), ("C-j", "13"), ("Tab", "9"),
    ("Escape", "27"), ("C-s", "19"), ("C-q", "17"), ("C-y", "25"), ("C-z", "26"),
    ("C-v", "22"), ("C-o", "15"), ("C-Space", "0 3"), ("M-a", "97"), ("KP/", "47"),
]


@case
def key_codes(exerciser, _fixed):
    def steps(pane):
        shown = ""

        def expect_codes(what):
            wanted = shown.rstrip()

            def matches():
                return "".join(pane.rows()).rstrip() == wanted

            try:
                wait_until(matches, what)
            except Failure:
                raise Failure("%s: %r, wanted %r" % (what, "".join(pane.rows()), wanted))

        for name, codes in NAMED_KEYS:
            pane.press(name)
            shown += codes + " "
            expect_codes(name)
        for text, codes in (("é", "233"), ("€", "128")):
            pane.type(text)
            shown += codes + " "
            expect_codes(text)
        pane.send("1b 4f 6f")
        shown += "0 53 "
        expect_codes("keypad / in application mode")
        pane.type("q")
        check(pane.wait_for_end() == 0, "normal end")
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "keys", steps, width=80)


def bytes_case(exerciser, utf8):
    def steps(pane):
        modes = pane.display(MODE_FORMAT)
        screen = []
        for row in range(16):
            screen.append("".join(glyph(b, utf8) for b in byte_row(row)))
            # After the 16 bytes the terminal's cursor stands where the 16
            # cells it drew put it, so a glyph of another width would show.
            pane.expect(screen, (16, row), "byte row %d" % row)
            pane.type("x")
        escape = "←" if utf8 else "?"
        csi = "›" if utf8 else "?"
        screen.append(f"{escape}]2;owned{escape}[31mred{csi}2J{escape}c")
        screen += ["DC", "E", " F"]
        pane.expect(screen, (2, 19), "escape bytes and the console controls")
        check(pane.tmux("capture-pane", "-p", "-e", "-t", "test").count("\x1b") == 0,
              "a colour or attribute was set")
        check(pane.display(MODE_FORMAT) == modes, "the terminal's modes or title changed: %s / %s"
              % (modes, pane.display(MODE_FORMAT)))
        pane.type("x")
        check(pane.wait_for_end() == 0, "normal end")
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "bytes", steps, locale="C.UTF-8" if utf8 else "C")


@case
def every_byte_one_cell_utf8(exerciser, _fixed):
    bytes_case(exerciser, True)


@case
def every_byte_one_cell_ascii(exerciser, _fixed):
    bytes_case(exerciser, False)


@case
def bottom_right_cell_and_scrolling(exerciser, _fixed):
    full = "abcdefghijklmnopqrst"
    bottom = "bottomBCDEFGHIJKLMNO"
    steps_and_screens = [
        (["one", "two"], (0, 2), "two lines"),
        (["one", "two", full], (0, 3), "a text as wide as the window wraps at once"),
        (["one", "two", full, ""], (0, 4), "its line end leaves an empty row"),
        (["one", "two", full, "", "five", "bottom"], (6, 5), "text on the bottom row"),
        (["two", full, "", "five", bottom, ""], (0, 5), "the bottom-right cell scrolls once"),
        (["", "five", bottom, "six", "seven", ""], (0, 5), "line ends on the bottom row"),
    ]

    def steps(pane):
        for rows, cursor, what in steps_and_screens:
            pane.expect(rows, cursor, what)
            pane.type("x")
        check(pane.wait_for_end() == 0, "normal end")
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "grid", steps, width=20, height=6)


# How a run ends, and the status the shell sees.
def end_normally(pane):
    pane.type("0")
    pane.send("0d")
    pane.expect(["> 0", "= 0", "end"], (0, 3), "the end")
    pane.type("x")
    return 0


def end_by_stop(pane):
    pane.type("é")
    pane.send("0d")
    return 106


def end_by_key(name, status):
    def end(pane):
        pane.press(name)
        return status

    return end


def end_by_signal(number):
    def end(pane):
        os.kill(pane.pid, number)
        return 128 + number

    return end


ENDINGS = [
    ("normal end", end_normally),
    ("run-time stop", end_by_stop),
    ("Ctrl+C", end_by_key("C-c", 128 + signal.SIGINT)),
    ("Ctrl+\\", end_by_key("C-\\", 128 + signal.SIGQUIT)),
] + [
    ("SIG" + name, end_by_signal(getattr(signal, "SIG" + name)))
    for name in ("TERM", "HUP", "PIPE", "SEGV", "BUS", "FPE", "ILL", "ABRT")
]


def end_and_compare_modes(pane, what, end):
    pane.expect([">"], (2, 0), what + ": the prompt")
    check(pane.stty_now() != pane.before, what + ": the terminal was not made raw")
    status = end(pane)
    check(pane.wait_for_end() == status, "%s: status %s, wanted %d"
          % (what, pane.read_file("status"), status))
    pane.expect_modes_given_back()


@case
def terminal_given_back_at_every_end(exerciser, _fixed):
    for what, end in ENDINGS:
        with Pane(exerciser, "read") as pane:
            end_and_compare_modes(pane, what, end)


@case
def stop_report_on_the_terminal(exerciser, _fixed):
    def steps(pane):
        pane.expect([">"], (2, 0), "the prompt")
        pane.type("é")
        pane.send("0d")
        check(pane.wait_for_end() == 106, "status 106")
        rows = pane.rows()
        check(rows[0] == "> é", "the echo stays: %r" % rows[0])
        check(rows[1].startswith("Runtime error 106 at $") and len(rows[1]) == 30,
              "the report follows the echo: %r" % rows)
        check(rows[2] == "  $" + rows[1][-8:] and rows[3] == "", "the report: %r" % rows)
        check(pane.cursor() == (0, 4), "the cursor after the report: %r" % (pane.cursor(),))
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "read", steps)


@case
def raw_input_modes_and_an_idle_wait(exerciser, _fixed):
    def steps(pane):
        pane.expect(["wait"], (4, 0), "the wait")
        check(pane.writes() == 1, "one text took %d writes" % pane.writes())
        modes = pane.stty_now("-a").replace(";", " ").split()
        for flag in ("-icanon", "-echo", "-iexten", "-ixon", "-icrnl", "isig", "opost"):
            check(flag in modes, "%s while waiting: %s" % (flag, modes))
        for name, value in (("susp", "<undef>"), ("min", "1"), ("time", "0"), ("intr", "^C")):
            check(modes[modes.index(name) + 2] == value, "%s = %s: %s" % (name, value, modes))

        def activity():
            with open("/proc/%d/stat" % pane.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/status" % pane.pid) as f:
                switches = [line for line in f if "ctxt_switches" in line]
            return fields[11:13], switches

        first = activity()
        time.sleep(0.5)
        check(activity() == first, "the wait used the processor or woke up: %s %s"
              % (first, activity()))
        pane.type("x")
        check(pane.wait_for_end() == 0, "normal end")
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "wait", steps)


@case
def keys_typed_ahead_survive(exerciser, _fixed):
    # A line typed before the program takes the terminal is read at once;
    # its Enter comes as the LF the terminal driver made of it then.
    with Pane(exerciser, "read", before="while [ ! -e typed ]; do sleep 0.02; done") as pane:
        pane.type("4")
        pane.send("0d")
        open(os.path.join(pane.workdir, "typed"), "w").close()
        pane.expect(["> 4", "= 4", ">"], (2, 2), "the line typed ahead")
        pane.type("0")
        pane.send("0d")
        pane.expect(["> 4", "= 4", "> 0", "= 0", "end"], (0, 5), "the end")
        pane.type("x")
        check(pane.wait_for_end() == 0, "normal end")
        pane.expect_modes_given_back()


@case
def stop_and_continue_from_outside(exerciser, _fixed):
    # A shell with job control, as a user's is: the program is a job of its
    # own, and the shell brings it back with fg once told to.
    resume = "while [ ! -e go ]; do sleep 0.02; done\nfg\ncode=$?"
    with Pane(exerciser, "wait", before="set -m", after=resume) as pane:
        pane.expect(["wait"], (4, 0), "the wait")
        raw = pane.stty_now()
        check(raw != pane.before, "raw while running")
        os.kill(pane.pid, signal.SIGTSTP)
        wait_until(lambda: pane.process_state() == "T", "the program to stop")
        check(pane.stty_now() == pane.before, "the terminal given back while stopped")
        open(os.path.join(pane.workdir, "go"), "w").close()
        wait_until(lambda: pane.stty_now() == raw, "raw again once continued")
        check(pane.process_state() == "S", "waiting again")
        pane.type("x")
        check(pane.wait_for_end() == 0, "normal end after the stop")
        pane.expect_modes_given_back()


@case
def ignored_hangup_stays_ignored_and_a_hangup_ends_the_input(exerciser, _fixed):
    with Pane(exerciser, "read", before="trap '' HUP") as pane:
        pane.expect([">"], (2, 0), "the prompt")
        os.kill(pane.pid, signal.SIGHUP)
        time.sleep(0.2)
        check(pane.process_state() == "S", "an ignored SIGHUP ended the program")
        started = time.monotonic()
        pane.close()  # the terminal goes away under the program
        check(pane.wait_for_end() == 100, "a hang-up ends the input: stop 100")
        check(time.monotonic() - started < 2, "the hang-up was not noticed at once")


@case
def piped_input_on_a_terminal(exerciser, _fixed):
    with Pane(exerciser, "read", stdin="printf '7\\n\\033[D8' | ") as pane:
        # ESC [ D from a pipe is Esc (erasing nothing) and two characters, not Left.
        check(pane.wait_for_end() == 106, "the token [D8 is no number")
        rows = pane.rows()
        check(rows[:3] == ["> 7", "= 7", "> [D8"], "piped keys are bytes: %r" % rows)
        check(rows[3].startswith("Runtime error 106 at $"), "the report: %r" % rows)
        pane.expect_modes_given_back()


@case
def terminal_keys_with_output_to_a_file(exerciser, _fixed):
    # Keys still come raw from the terminal; what the layer shows, echo
    # included, goes to the file as plain bytes.
    with Pane(exerciser, "read > transcript") as pane:
        pane.wait_for_raw_input()  # nothing on the screen tells when it starts
        pane.send("34 32 0d  1b 5b 44 33 0d  30 0d  78")  # 42, Left 3, 0, and the closing key
        check(pane.wait_for_end() == 0, "normal end")
        with open(os.path.join(pane.workdir, "transcript"), "rb") as f:
            transcript = f.read()
        expected = b"> 42\r\n= 42\r\n> 3\r\n= 3\r\n> 0\r\n= 0\r\nend\r\n"
        check(transcript == expected, "transcript %r, wanted %r" % (transcript, expected))
        check(pane.rows() == [""] * pane.height, "the terminal shows nothing: %r" % pane.rows())
        pane.expect_modes_given_back()


# ---- Stream cases -----------------------------------------------------------

def run_piped(exerciser, scenario, stdin):
    started = time.monotonic()
    result = subprocess.run(RUNNER + [exerciser, scenario], input=stdin, capture_output=True, timeout=10,
                            env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    return result, time.monotonic() - started


def stop_report(number, out):
    """The place the report names, once its bytes are checked."""
    at = out.find(b"Runtime error ")
    check(at >= 0, "no stop report in %r" % out)
    place = out[at + len(b"Runtime error %d at $" % number):][:8]
    expected = b"Runtime error %d at $%s\r\n  $%s\r\n\r\n" % (number, place, place)
    check(out[at:] == expected, "the report: %r" % out[at:])
    check(all(c in b"0123456789ABCDEF" for c in place), "8 upper-case hex digits: %r" % place)
    return out[:at], place.decode()


@case
def stream_transcript(exerciser, _fixed):
    result, _ = run_piped(exerciser, "read", b"12\n\n 34\r\n56\r9\x1b7\n\t0\n")
    check(result.returncode == 0 and result.stderr == b"", "status %d, stderr %r"
          % (result.returncode, result.stderr))
    expected = (b"> 12\r\n= 12\r\n> \r\n 34\r\n= 34\r\n> 56\r\n= 56\r\n"
                b"> 9\b \b7\r\n= 7\r\n> \t0\r\n= 0\r\nend\r\n")
    check(result.stdout == expected, "transcript %r, wanted %r" % (result.stdout, expected))

    result, _ = run_piped(exerciser, "bytes", b"")
    expected = b"".join(byte_row(row) + b"\r\n" for row in range(16))
    expected += b"\x1b]2;owned\x07\x1b[31mred\x9b2J\x1bc\r\nA\x07B\bC\rD\r\nE\nF"
    check(result.stdout == expected, "every byte passes unchanged: %r" % result.stdout)


@case
def stream_end_of_input_stops_at_once(exerciser, _fixed):
    for stdin, transcript in ((b"5", b"> 5\r\n= 5\r\n> "), (b"", b"> "), (b"\n \n", b"> \r\n \r\n")):
        result, elapsed = run_piped(exerciser, "read", stdin)
        check(result.returncode == 100, "status %d for %r" % (result.returncode, stdin))
        check(result.stderr == b"", "stderr %r" % result.stderr)
        check(elapsed < 2, "end of input took %.1f s" % elapsed)
        before, _ = stop_report(100, result.stdout)
        check(before == transcript, "transcript %r, wanted %r" % (before, transcript))
    result, _ = run_piped(exerciser, "wait", b"")
    check(result.returncode == 0 and result.stdout == b"wait", "wait_key at end of input")


def elf_type(path):
    with open(path, "rb") as f:
        header = f.read(18)
    return int.from_bytes(header[16:18], "little")


@case
def stop_report_bytes_and_place(exerciser, fixed):
    check(elf_type(exerciser) == 3 and elf_type(fixed) == 2, "a PIE and a fixed-address program")
    for program in (exerciser, fixed):
        places = set()
        for _ in range(2):
            result, _ = run_piped(program, "read", b"abc\n")
            check(result.returncode == 106, "status %d" % result.returncode)
            check(result.stderr == b"", "stderr %r" % result.stderr)
            before, place = stop_report(106, result.stdout)
            check(before == b"> abc\r\n", "transcript %r" % before)
            places.add(place)
        check(len(places) == 1, "the place moves from run to run: %s" % places)
        found = subprocess.run([ADDR2LINE, "-f", "-e", program, "0x" + places.pop()],
                               capture_output=True, text=True)
        function = found.stdout.split("\n")[0]
        check("read_checked_number" in function,
              "%s: addr2line names %r, not the function of the check" % (program, found.stdout))


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    global ADDR2LINE
    name, exerciser, fixed, ADDR2LINE = sys.argv[1:5]
    RUNNER.extend(sys.argv[5:])
    try:
        CASES[name](exerciser, fixed)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

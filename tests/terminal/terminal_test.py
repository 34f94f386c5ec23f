#!/usr/bin/env python3
"""End-to-end tests of the POSIX terminal platform.

The exerciser runs in a real terminal emulator, tmux, on a private server
per test: keys go in with send-keys, the screen comes back with
capture-pane, and the terminal's modes are read with stty before, during
and after the run. The stream cases run the exerciser on pipes and compare
the exact bytes it writes.

The program of the command line is the exerciser; the stop report's case
also reads QV_FIXED_EXERCISER (the same program linked at a fixed address)
and QV_ADDR2LINE (the target's addr2line). (Command line: tests/harness.py.)
"""

import contextlib
import os
import signal
import subprocess
import sys
import time
from functools import partial

from harness import TEXTS, Program, case, environment, main, report_lines
from tmux_pane import TIMEOUT, Failure, Pane, check, wait_until, wait_until_waiting_without_timeout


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

# A sanitizer build keeps its crash reports, but leaves the crash signals
# to the program's own handlers, which are what is tested.
CRASH_SIGNALS_TO_THE_PROGRAM = ":".join(
    filter(
        None,
        [
            os.environ.get("ASAN_OPTIONS", ""),
            "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0",
        ],
    )
)


def start(exerciser, scenario, width=40, height=24, **options):
    """A terminal of the given size running the exerciser's scenario."""
    return Pane(
        [*exerciser.command, scenario],
        columns=width,
        rows=height,
        env={"ASAN_OPTIONS": CRASH_SIGNALS_TO_THE_PROGRAM},
        **options,
    )


def run_in_pane(exerciser, scenario, steps, **options):
    with start(exerciser, scenario, **options) as pane:
        steps(pane)


def send(pane, hex_bytes):
    """Bytes as a terminal sends them, in hexadecimal."""
    pane.send_bytes(bytes.fromhex(hex_bytes))


def writes(pane):
    """How many write calls the program has made."""
    with open("/proc/%d/io" % pane.pid()) as f:
        return int(next(line for line in f if line.startswith("syscw:")).split()[1])


def expect_normal_end(pane):
    check(pane.ending() == "exit 0", "normal end: %s" % pane.ending())
    pane.expect_modes_given_back()


# ---- Terminal cases ---------------------------------------------------------

ESC_LEFT, ESC_HOME, ESC_END = "1b 5b 44", "1b 5b 48", "1b 5b 46"


@case
def echo_and_line_editing(exerciser):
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
            pane.expect_screen(screen, (x, y), what)

        pane.expect_screen(screen, (2, 0), "the first prompt")
        check(writes(pane) == 2, "the clear and the prompt took %d writes" % writes(pane))
        at(pane.type, "12", "> 12", 0, 4, "echo")
        check(writes(pane) == 4, "two echoed keys took %d writes" % (writes(pane) - 2))
        at(partial(send, pane), ESC_LEFT, "> 12", 0, 3, "Left")
        at(pane.type, "9", "> 19", 0, 4, "overwrite after Left")
        at(partial(send, pane), ESC_HOME, "> 19", 0, 2, "Home")
        at(pane.type, "7", "> 79", 0, 3, "overwrite after Home")
        at(partial(send, pane), ESC_END, "> 79", 0, 4, "End")
        send(pane, "0d")
        line("= 79", 1)
        line(">", 2)
        pane.expect_screen(screen, (2, 2), "Enter and the answer")

        # Home and End in every form a terminal sends them.
        at(pane.type, "123", "> 123", 2, 5, "second line")
        variants = [
            ("1b 5b 31 7e", 2, "ESC [ 1 ~"),
            ("1b 4f 46", 5, "ESC O F"),
            ("1b 5b 37 7e", 2, "ESC [ 7 ~"),
            ("1b 5b 34 7e", 5, "ESC [ 4 ~"),
            ("1b 4f 48", 2, "ESC O H"),
            ("1b 5b 38 7e", 5, "ESC [ 8 ~"),
            ("1b 5b 31 3b 35 48", 2, "ESC [ 1 ; 5 H"),
            ("1b 5b 31 3b 35 46", 5, "ESC [ 1 ; 5 F"),
            ("1b 4f 44", 4, "ESC O D"),
            ("1b 4f 43", 5, "ESC O C"),
            ("1b 5b 44", 4, "ESC [ D"),
            ("1b 5b 43", 5, "ESC [ C"),
        ]
        for sequence, x, what in variants:
            at(partial(send, pane), sequence, "> 123", 2, x, what)
        at(partial(send, pane), "7f", "> 12", 2, 4, "Backspace as DEL")
        at(partial(send, pane), "08", "> 1", 2, 3, "Backspace as BS")
        at(partial(send, pane), ESC_LEFT, "> 1", 2, 2, "Left")
        at(partial(send, pane), "7f", "> 1", 2, 2, "Backspace after Left does nothing")
        at(partial(send, pane), ESC_END, "> 1", 2, 3, "End")
        send(pane, "0d")
        line("= 1", 3)
        line(">", 4)
        pane.expect_screen(screen, (2, 4), "the third prompt")

        at(pane.type, "56", "> 56", 4, 4, "typing")
        at(partial(send, pane), ESC_LEFT, "> 56", 4, 3, "Left")
        at(partial(send, pane), "1b", ">", 4, 2, "a lone Esc erases the whole line")
        at(pane.type, "77", "> 77", 4, 4, "typing")
        at(partial(send, pane), "19", ">", 4, 2, "Ctrl+Y erases the line")
        at(pane.type, "88", "> 88", 4, 4, "typing")
        at(partial(send, pane), "13", "> 8", 4, 3, "Ctrl+S is Backspace")
        at(partial(send, pane), "1a", "> 8", 4, 3, "Ctrl+Z is ignored")
        # Keys the editor ignores and sequences with no key leave nothing behind.
        ignored = (
            "1b 5b 41  1b 5b 42  1b 5b 32 7e  1b 5b 33 7e  1b 5b 35 7e  1b 5b 36 7e"
            "  1b 4f 50  1b 5b 32 31 7e  1b 5b 5b 41  1b 5b 39 39 7e"
            "  1b 5b 3f 31 3b 32 63  1b 5b 3c 30 3b 31 3b 31 4d  1b 5b 31 20 71"
        )
        send(pane, ignored)
        at(
            partial(send, pane),
            "1b 5b 32 30 30 7e 33 1b 5b 32 30 31 7e",
            "> 83",
            4,
            4,
            "only the text of a bracketed paste",
        )
        send(pane, "1b 4f 4d")
        line("= 83", 5)
        line(">", 6)
        pane.expect_screen(screen, (2, 6), "the keypad's Enter")

        at(partial(send, pane), "1b 4f 6f", "> /", 6, 3, "the keypad's /")
        at(partial(send, pane), "08", ">", 6, 2, "Backspace")
        at(pane.type, "é€", "> é€", 6, 4, "UTF-8 typing, one cell a character")
        at(
            partial(send, pane),
            "e2 98 ba",
            "> é€",
            6,
            4,
            "a character outside Windows-1252 is ignored",
        )
        at(partial(send, pane), "1b", ">", 6, 2, "Esc")
        at(pane.type, "0", "> 0", 6, 3, "typing")
        send(pane, "0d")
        line("= 0", 7)
        line("end", 8)
        pane.expect_screen(screen, (0, 9), "the end of the loop")
        pane.type("x")
        expect_normal_end(pane)

    run_in_pane(exerciser, "read", steps)


# Keys named as tmux sends them, and the codes the key requests give.
NAMED_KEYS = [
    ("Left", "0 75"),
    ("Right", "0 77"),
    ("Up", "0 72"),
    ("Down", "0 80"),
    ("Home", "0 71"),
    ("End", "0 79"),
    ("IC", "0 82"),
    ("DC", "0 83"),
    ("PPage", "0 73"),
    ("NPage", "0 81"),
    ("F1", "0 59"),
    ("F4", "0 62"),
    ("F5", "0 63"),
    ("F10", "0 68"),
    ("F12", "0 134"),
    ("C-Left", "0 75"),
    ("S-F1", "0 59"),
    ("BSpace", "8"),
    ("Enter", "13"),
    ("C-j", "13"),
    ("Tab", "9"),
    ("Escape", "27"),
    ("C-s", "19"),
    ("C-q", "17"),
    ("C-y", "25"),
    ("C-z", "26"),
    ("C-v", "22"),
    ("C-o", "15"),
    ("C-Space", "0 3"),
    ("M-a", "97"),
    ("KP/", "47"),
]


@case
def key_codes(exerciser):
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
            pane.keys(name)
            shown += codes + " "
            expect_codes(name)
        for text, codes in (("é", "233"), ("€", "128")):
            pane.type(text)
            shown += codes + " "
            expect_codes(text)
        send(pane, "1b 4f 6f")
        shown += "0 53 "
        expect_codes("keypad / in application mode")
        pane.type("q")
        expect_normal_end(pane)

    run_in_pane(exerciser, "keys", steps, width=80)


def bytes_case(exerciser, utf8):
    def steps(pane):
        modes = pane.modes()
        screen = []
        for row in range(16):
            screen.append("".join(glyph(b, utf8) for b in byte_row(row)))
            # After the 16 bytes the terminal's cursor stands where the 16
            # cells it drew put it, so a glyph of another width would show.
            pane.expect_screen(screen, (16, row), "byte row %d" % row)
            pane.type("x")
        escape = "←" if utf8 else "?"
        csi = "›" if utf8 else "?"
        screen.append(f"{escape}]2;owned{escape}[31mred{csi}2J{escape}c")
        screen += ["DC", "E", " F"]
        pane.expect_screen(screen, (2, 19), "escape bytes and the console controls")
        check(pane.styled_screen().count("\x1b") == 0, "a colour or attribute was set")
        check(
            pane.modes() == modes,
            "the terminal's modes or title changed: %s / %s" % (modes, pane.modes()),
        )
        pane.type("x")
        expect_normal_end(pane)

    run_in_pane(exerciser, "bytes", steps, locale="C.UTF-8" if utf8 else "C")


@case
def every_byte_one_cell_utf8(exerciser):
    bytes_case(exerciser, True)


@case
def every_byte_one_cell_ascii(exerciser):
    bytes_case(exerciser, False)


@case
def bottom_right_cell_and_scrolling(exerciser):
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
            pane.expect_screen(rows, cursor, what)
            pane.type("x")
        expect_normal_end(pane)

    run_in_pane(exerciser, "grid", steps, width=20, height=6)


# How a run ends, and how it ended: "exit N" or "signal N".
def end_normally(pane):
    pane.type("0")
    send(pane, "0d")
    pane.expect_screen(["> 0", "= 0", "end"], (0, 3), "the end")
    pane.type("x")
    return "exit 0"


def end_by_stop(pane):
    pane.type("é")
    send(pane, "0d")
    return "exit 106"


def end_by_key(name, number):
    def end(pane):
        pane.keys(name)
        return "signal %d" % number

    return end


def end_by_signal(number):
    def end(pane):
        os.kill(pane.pid(), number)
        return "signal %d" % number

    return end


ENDINGS = [
    ("normal end", end_normally),
    ("run-time stop", end_by_stop),
    ("Ctrl+C", end_by_key("C-c", signal.SIGINT)),
    ("Ctrl+\\", end_by_key("C-\\", signal.SIGQUIT)),
] + [
    ("SIG" + name, end_by_signal(getattr(signal, "SIG" + name)))
    for name in ("TERM", "HUP", "PIPE", "SEGV", "BUS", "FPE", "ILL", "ABRT")
]


def end_at_the_prompt(pane, what, end):
    """Ends the program once it waits at its prompt with the terminal raw;
    gives how it must have ended."""
    pane.expect_screen([">"], (2, 0), what + ": the prompt")
    check(pane.stty_now() != pane.before, what + ": the terminal was not made raw")
    return end(pane)


def compare_modes_after_end(pane, what, wanted):
    ending = pane.ending()
    check(ending == wanted, "%s: %s, wanted %s" % (what, ending, wanted))
    # The shell sees what it would see of the program run by itself.
    status = int(wanted.split()[1]) + (128 if wanted.startswith("signal") else 0)
    check(
        pane.shell_status() == status,
        "%s: status %d, wanted %d" % (what, pane.shell_status(), status),
    )
    pane.expect_modes_given_back(what)


@case
def terminal_given_back_at_every_end(exerciser):
    # Each end in a terminal of its own, every one begun before the first
    # is checked, so that their waits overlap.
    with contextlib.ExitStack() as panes:
        started = [
            (what, end, panes.enter_context(start(exerciser, "read"))) for what, end in ENDINGS
        ]
        ended = [(what, end_at_the_prompt(pane, what, end), pane) for what, end, pane in started]
        for what, wanted, pane in ended:
            compare_modes_after_end(pane, what, wanted)


@case
def stop_report_on_the_terminal(exerciser):
    def steps(pane):
        pane.expect_screen([">"], (2, 0), "the prompt")
        pane.type("é")
        send(pane, "0d")
        check(pane.ending() == "exit 106", "status 106")
        rows = pane.rows()
        check(rows[0] == "> é", "the echo stays: %r" % rows[0])
        check(
            rows[1].startswith(report_lines(106, "")[0]) and len(rows[1]) == 30,
            "the report follows the echo: %r" % rows,
        )
        check(
            rows[2] == report_lines(106, rows[1][-8:])[1] and rows[3] == "", "the report: %r" % rows
        )
        check(pane.cursor() == (0, 4), "the cursor after the report: %r" % (pane.cursor(),))
        pane.expect_modes_given_back()

    run_in_pane(exerciser, "read", steps)


@case
def raw_input_modes_and_an_idle_wait(exerciser):
    def steps(pane):
        pane.expect_screen(["wait"], (4, 0), "the wait")
        check(writes(pane) == 1, "one text took %d writes" % writes(pane))
        modes = pane.stty_now("-a").replace(";", " ").split()
        for flag in ("-icanon", "-echo", "-iexten", "-ixon", "-icrnl", "isig", "opost"):
            check(flag in modes, "%s while waiting: %s" % (flag, modes))
        for name, value in (("susp", "<undef>"), ("min", "1"), ("time", "0"), ("intr", "^C")):
            check(modes[modes.index(name) + 2] == value, "%s = %s: %s" % (name, value, modes))

        # Asleep in a call that only a key ends, the wait uses no processor
        # time and never wakes up by itself.
        pane.wait_for_idle()
        wait_until_waiting_without_timeout(pane.pid(), "the wait for a key")
        pane.type("x")
        expect_normal_end(pane)

    run_in_pane(exerciser, "wait", steps)


@case
def keys_typed_ahead_survive(exerciser):
    # A line typed before the program takes the terminal is read at once;
    # its Enter comes as the LF the terminal driver made of it then.
    with start(exerciser, "read", before=": < typed", fifos=["typed"]) as pane:
        pane.type("4")
        send(pane, "0d")
        wait_until(lambda: pane.typed_ahead() == 2, "the line to reach the terminal")
        open(pane.path("typed"), "w").close()  # the shell goes on to start the program
        pane.expect_screen(["> 4", "= 4", ">"], (2, 2), "the line typed ahead")
        pane.type("0")
        send(pane, "0d")
        pane.expect_screen(["> 4", "= 4", "> 0", "= 0", "end"], (0, 5), "the end")
        pane.type("x")
        expect_normal_end(pane)


@case
def suspend_and_continue_from_outside(exerciser):
    # A shell with job control, as a user's is: the program is a job of its
    # own, and the shell brings it back with fg once told to.
    resume = ": < go\nfg\ncode=$?"
    with start(
        exerciser, "wait", before="set -m", after=resume, fifos=["go"], reporter=False
    ) as pane:
        pane.expect_screen(["wait"], (4, 0), "the wait")
        raw = pane.stty_now()
        check(raw != pane.before, "raw while running")
        os.kill(pane.pid(), signal.SIGTSTP)
        wait_until(lambda: pane.process_state() == "T", "the program to be suspended")
        check(pane.stty_now() == pane.before, "the terminal given back while suspended")
        open(pane.path("go"), "w").close()  # the shell goes on to fg
        wait_until(lambda: pane.stty_now() == raw, "raw again once continued")
        check(pane.process_state() == "S", "waiting again")
        pane.type("x")
        check(pane.shell_status() == 0, "normal end after the suspend")
        pane.expect_modes_given_back()


@case
def ignored_hangup_stays_ignored_and_a_hangup_ends_the_input(exerciser):
    with start(exerciser, "read", before="trap '' HUP") as pane:
        pane.expect_screen([">"], (2, 0), "the prompt")
        os.kill(pane.pid(), signal.SIGHUP)
        # A key typed after the signal is echoed only once the signal is dealt with.
        pane.type("1")
        pane.expect_screen(["> 1"], (3, 0), "the echo after an ignored SIGHUP")
        wait_until(lambda: pane.process_state() == "S", "the program to wait again")
        check(pane.ended() is None, "an ignored SIGHUP ended the program")
        started = time.monotonic()
        pane.hang_up()  # the terminal goes away under the program
        # The input ends; the 1 typed counts as a line, whose line end can
        # no longer be written: the failed write stops the run.
        check(
            pane.ending() == "exit 101",
            "a hang-up ends the input and the output: " "stop 101, not %s" % pane.ending(),
        )
        check(time.monotonic() - started < 2, "the hang-up was not noticed at once")


@case
def piped_input_on_a_terminal(exerciser):
    with start(exerciser, "read", command="printf '7\\n\\033[D8' | {program}") as pane:
        # ESC [ D from a pipe is Esc (erasing nothing) and two characters, not Left.
        check(pane.ending() == "exit 106", "the token [D8 is no number")
        rows = pane.rows()
        check(rows[:3] == ["> 7", "= 7", "> [D8"], "piped keys are bytes: %r" % rows)
        check(rows[3].startswith(report_lines(106, "")[0]), "the report: %r" % rows)
        pane.expect_modes_given_back()


@case
def terminal_keys_with_output_to_a_file(exerciser):
    # Keys still come raw from the terminal; what the layer shows, echo
    # included, goes to the file as plain bytes. A continue and a resize
    # meanwhile draw nothing: there is no screen to draw on.
    with start(exerciser, "read", command="{program} > transcript") as pane:
        pane.wait_for_raw_input()  # nothing on the screen tells when it starts
        send(pane, "34 32 0d")  # 42
        wait_until(lambda: "= 42" in (pane.file("transcript") or ""), "42 read")
        os.kill(pane.pid(), signal.SIGCONT)
        pane.tmux("resize-window", "-t", "pane", "-x", "50", "-y", "20")
        wait_until_waiting_without_timeout(pane.pid(), "the wait after the continue and the resize")
        pane.height = 20
        send(pane, "1b 5b 44 33 0d  30 0d  78")  # Left 3, 0, and the closing key
        check(pane.ending() == "exit 0", "normal end")
        with open(pane.path("transcript"), "rb") as f:
            transcript = f.read()
        expected = b"> 42\r\n= 42\r\n> 3\r\n= 3\r\n> 0\r\n= 0\r\nend\r\n"
        check(transcript == expected, "transcript %r, wanted %r" % (transcript, expected))
        check(pane.rows() == [""] * pane.height, "the terminal shows nothing: %r" % pane.rows())
        pane.expect_modes_given_back()


# ---- Stream cases -----------------------------------------------------------


def run_piped(exerciser, scenario, stdin):
    started = time.monotonic()
    result = subprocess.run(
        [*exerciser.command, scenario],
        input=stdin,
        capture_output=True,
        timeout=TIMEOUT,
        env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"),
    )
    return result, time.monotonic() - started


def stop_report(number, out):
    """The place the report names, once its bytes are checked."""
    at = out.find(TEXTS["report_start"].encode())
    check(at >= 0, "no stop report in %r" % out)
    place = out[at + len(report_lines(number, "")[0]) :][:8]
    first, second = report_lines(number, place.decode("ascii", "replace"))
    expected = f"{first}\r\n{second}\r\n\r\n".encode("ascii", "replace")
    check(out[at:] == expected, "the report: %r" % out[at:])
    check(all(c in b"0123456789ABCDEF" for c in place), "8 upper-case hex digits: %r" % place)
    return out[:at], place.decode()


@case
def stream_transcript(exerciser):
    result, _ = run_piped(exerciser, "read", b"12\n\n 34\r\n56\r9\x1b7\n\t0\n")
    check(
        result.returncode == 0 and result.stderr == b"",
        "status %d, stderr %r" % (result.returncode, result.stderr),
    )
    expected = (
        b"> 12\r\n= 12\r\n> \r\n 34\r\n= 34\r\n> 56\r\n= 56\r\n"
        b"> 9\b \b7\r\n= 7\r\n> \t0\r\n= 0\r\nend\r\n"
    )
    check(result.stdout == expected, "transcript %r, wanted %r" % (result.stdout, expected))

    result, _ = run_piped(exerciser, "bytes", b"")
    expected = b"".join(byte_row(row) + b"\r\n" for row in range(16))
    expected += b"\x1b]2;owned\x07\x1b[31mred\x9b2J\x1bc\r\nA\x07B\bC\rD\r\nE\nF"
    check(result.stdout == expected, "every byte passes unchanged: %r" % result.stdout)


@case
def stream_end_of_input_stops_at_once(exerciser):
    for stdin, transcript in (
        (b"5", b"> 5\r\n= 5\r\n> "),
        (b"", b"> "),
        (b"\n \n", b"> \r\n \r\n"),
    ):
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


def named_function(program, place):
    """The function that holds the place: with inlined code, the outermost
    of the frames addr2line shows for it."""
    found = subprocess.run(
        [environment("QV_ADDR2LINE"), "-f", "-i", "-e", program, "0x" + place],
        capture_output=True,
        text=True,
    )
    return found.stdout.split("\n")[-3]


# The same check gives the same place in every run, another check another
# place, and each place is the check's own in the program file, where
# addr2line finds the function that made it: for a position-independent
# program and for one linked at a fixed address alike.
@case
def stop_report_bytes_and_place(exerciser):
    fixed = Program(environment("QV_FIXED_EXERCISER"), exerciser.runner)
    check(
        elf_type(exerciser.file) == 3 and elf_type(fixed.file) == 2,
        "a PIE and a fixed-address program",
    )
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
        read_place = places.pop()
        function = named_function(program.file, read_place)
        check(
            "read_checked_number" in function,
            "%s: addr2line names %r, not the function of the check" % (program.file, function),
        )

        result, _ = run_piped(program, "range", b"40000\n")
        check(result.returncode == 201, "status %d" % result.returncode)
        before, range_place = stop_report(201, result.stdout)
        check(before == b"40000\r\n", "transcript %r" % before)
        check(
            range_place != read_place,
            "the range check and the read share the place %s" % read_place,
        )
        function = named_function(program.file, range_place)
        check(
            "write_as_16_bits" in function,
            "%s: addr2line names %r for the range check" % (program.file, function),
        )


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fault and hostile-input tests of the real program in a tmux pane.

Each case starts the program in a pane of its own and tells its outcome in
one line; any departure from what the case expects ends it with a
failure. The valgrind case is not listed: it needs a build without
sanitizers and has a CI step of its own. (Command line: tests/harness.py.)
"""
import atexit
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

from harness import (
    BANNER,
    CLOSING_PROMPT,
    DAY_PROMPT,
    INFO_PAGE,
    OPENING_PROMPT,
    TEXTS,
    WEEKDAYS,
    case,
    main,
    report_lines,
    report_pattern,
    window_of,
)
from tmux_pane import (
    TIMEOUT,
    TITLE,
    Failure,
    Pane,
    check,
    process_state,
    wait_until,
    waiting_without_timeout,
    wait_until_waiting_without_timeout,
)


def report_start(number):
    """The report's first line up to the place."""
    return report_lines(number, "")[0]


def result_line(weekday):
    return TEXTS["result_label"] + WEEKDAYS[weekday]


SIGNAL_NAMES = {
    signal.SIGINT: "SIGINT",
    signal.SIGTERM: "SIGTERM",
    signal.SIGHUP: "SIGHUP",
    signal.SIGQUIT: "SIGQUIT",
    signal.SIGPIPE: "SIGPIPE",
}


def expect_equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def expect_modes_restored(pane):
    before, after = pane.stty_before_after()
    expect_equal(after, before, "stty -g after the end")
    return "stty -g unchanged"


def prompt_row(pane):
    rows = pane.screen().split("\n")
    return next(i for i, row in enumerate(rows) if row.startswith(OPENING_PROMPT))


def no_colours(pane):
    """capture-pane -e shows a style sequence for every cell not in the default colours."""
    return "\x1b[" not in pane.styled_screen()


# Signals, suspends and run-time stops: the program is mid-line, in raw
# mode, when it ends.


def start_mid_line(program):
    pane = Pane(program.command)
    pane.wait_for_text(OPENING_PROMPT)
    pane.type("4\r")
    pane.wait_for_text(DAY_PROMPT.rstrip())
    pane.type("1")
    pane.wait_for_text(DAY_PROMPT + "1")
    check(pane.stty_now() != pane.before, "the terminal is not in raw mode")
    return pane


def ended_by(pane, number):
    expect_equal(pane.ending(), f"signal {number}", "how the program ended")
    return f"ended by {SIGNAL_NAMES[number]} ({number}), {expect_modes_restored(pane)}"


@case
def ctrl_c(program):
    pane = start_mid_line(program)
    pane.send_bytes(b"\x03")
    return ended_by(pane, signal.SIGINT)


@case
def ctrl_backslash(program):
    pane = start_mid_line(program)
    pane.send_bytes(b"\x1c")
    return ended_by(pane, signal.SIGQUIT)


def ended_by_kill(program, number):
    pane = start_mid_line(program)
    os.kill(pane.pid(), number)
    return ended_by(pane, number)


@case
def sigterm(program):
    return ended_by_kill(program, signal.SIGTERM)


@case
def sighup(program):
    return ended_by_kill(program, signal.SIGHUP)


@case
def sigpipe(program):
    # The output goes to a reader that holds the pipe open and reads
    # nothing; once the program waits for a key, the reader goes, and the
    # echo of the next key meets a pipe with no reader.
    reader = "sh -c 'echo $$ > reader.pid; exec sleep 100000'"
    pane = Pane(program.command, command=f"{{program}} | {reader}")
    wait_until(lambda: pane.stty_now() != pane.before, "raw mode")
    pane.wait_for_idle()
    reader_pid = int(wait_until(lambda: pane.line_file("reader.pid"), "the reader"))
    os.kill(reader_pid, signal.SIGTERM)
    # Gone, or a zombie: either way its end of the pipe is closed.
    wait_until(lambda: process_state(reader_pid) in (None, "Z"), "the reader to end")
    pane.type("4")
    return ended_by(pane, signal.SIGPIPE)


@case
def run_time_stop(program):
    pane = start_mid_line(program)
    pane.type("x\r")
    pane.wait_for_text(report_start(106))
    expect_equal(pane.ending(), "exit 106", "how the program ended")
    return f"run-time stop 106, exit status 106, {expect_modes_restored(pane)}"


@case
def suspend_and_continue(program):
    pane = start_mid_line(program)
    raw = pane.stty_now()
    original = pane.before
    pid = pane.pid()
    os.kill(pid, signal.SIGTSTP)
    wait_until(lambda: process_state(pid) == "T", "the program to be suspended")
    wait_until(lambda: pane.stty_now() == original, "the terminal's own modes while suspended")
    os.kill(pid, signal.SIGCONT)
    wait_until(lambda: process_state(pid) != "T", "the program to go on")
    wait_until(lambda: pane.stty_now() == raw, "raw mode back after SIGCONT")
    pane.type("5\r10\r1582\r")
    pane.wait_for_text(CLOSING_PROMPT)
    screen = pane.screen()
    check(DAY_PROMPT + "15\n" in screen, "the day typed across the suspend is not 15")
    check(result_line("friday") in screen, "the result of 15.10.1582 is missing")
    pane.type(" ")
    expect_equal(pane.ending(), "exit 0", "how the program ended")
    return (
        f"suspended with the terminal's modes given back, raw mode back on SIGCONT, "
        f"the line went on (15 read), exit 0, {expect_modes_restored(pane)}"
    )


# The POSIX terminal: what the program finds at start-up, and what happens
# to its terminal while it runs.


def ignored_signals(pid):
    """The signal numbers a process ignores, from /proc."""
    with open(f"/proc/{pid}/status") as f:
        mask = int(next(line for line in f if line.startswith("SigIgn:")).split()[1], 16)
    return {number for number in range(1, 65) if mask & (1 << (number - 1))}


@case
def ignored_sigint_stays_ignored(program):
    # As nohup or a shell's background job leaves it: the program must not
    # take SIGINT over, so Ctrl+C changes nothing, raw mode included.
    pane = Pane(program.command, before="trap '' INT")
    pane.wait_for_text(OPENING_PROMPT)
    pane.wait_for_raw_input()
    raw = pane.stty_now()
    if not program.runner:  # an emulator's own handlers hide the program's
        check(signal.SIGINT in ignored_signals(pane.pid()), "SIGINT no longer ignored")
    pane.type("4")
    # The terminal throws away what is still unread when Ctrl+C makes its
    # signal: the 4 must have been read first.
    wait_until(lambda: pane.rows()[prompt_row(pane) + 1] == "4", "the echo of 4")
    pane.send_bytes(b"\x03")
    pane.type("\r")
    # The Enter after Ctrl+C is the program's: the terminal is still raw.
    pane.wait_for_text(DAY_PROMPT.rstrip())
    expect_equal(pane.stty_now(), raw, "the terminal's modes after Ctrl+C")
    check(pane.ended() is None, f"the program ended: {pane.ended()}")
    pane.type("15\r10\r1582\r")
    pane.wait_for_text(CLOSING_PROMPT)
    pane.type(" ")
    expect_equal(pane.ending(), "exit 0", "how the program ended")
    return (
        f"SIGINT ignored at start-up: still ignored, Ctrl+C left it raw, exit 0, "
        f"{expect_modes_restored(pane)}"
    )


def row_of(pane, start):
    return next((i for i, row in enumerate(pane.rows()) if row.startswith(start)), None)


@case
def cursor_placed_again_after_a_suspend(program):
    # A shell with job control, as a user's is: while the program is
    # suspended, the shell writes its notice, and fg writes the command it
    # brings back, both where the terminal's cursor stood. Once continued,
    # the program's next echo must stand where its own cursor is.
    notice = "printf '\\n[1]+  Stopped\\n'"
    pane = Pane(
        program.command,
        before="set -m",
        after=f"{notice}\n: < go\nfg\ncode=$?",
        fifos=["go"],
        reporter=False,
    )
    pane.wait_for_text(OPENING_PROMPT)
    pane.type("4\r")
    pane.wait_for_text(DAY_PROMPT.rstrip())
    pane.type("1")
    line = DAY_PROMPT + "1"
    pane.wait_for_text(line)
    row = row_of(pane, line)
    pid = pane.pid()
    os.kill(pid, signal.SIGTSTP)
    wait_until(lambda: "Stopped" in pane.screen(), "the shell's notice of the suspend")
    open(pane.path("go"), "w").close()  # the shell goes on to fg
    # fg writes the command before it continues the program, which then
    # makes the terminal raw again.
    wait_until(
        lambda: process_state(pid) == "S" and pane.stty_now() != pane.before,
        "fg to continue the program",
    )
    pane.type("5")
    wanted = (len(DAY_PROMPT) + 2, row)
    seen = {}

    def echoed_in_place():
        seen["rows"], seen["cursor"] = pane.rows()[row : row + 4], pane.cursor()
        return seen["rows"][0].startswith(DAY_PROMPT + "15") and seen["cursor"] == wanted

    try:
        wait_until(echoed_in_place, "the echo of 5")
    except Failure:
        raise Failure(
            f"the echo of 5 is not after the 1 with the cursor at {wanted}: "
            f"rows {seen['rows']}, cursor {seen['cursor']}"
        ) from None
    pane.type("\r10\r1582\r")
    pane.wait_for_text(CLOSING_PROMPT)
    check(result_line("friday") in pane.screen(), "the result of 15.10.1582 is missing")
    pane.type(" ")
    expect_equal(pane.shell_status(), 0, "the status after fg")
    return (
        "the shell's notice and fg's command written over the screen: the echo after fg "
        "went on at the day prompt, exit 0"
    )


@case
def window_of_zero_columns_or_rows(program):
    # A terminal that reports a size of 0 (stty sets it) is taken as 80x24,
    # here the pane's own size: a line wider than 80 columns wraps at 80,
    # and a run longer than 24 rows scrolls at the 24th.
    outcomes = []
    for setting in ("cols 0", "rows 0"):
        pane = Pane(program.command, columns=80, rows=24, before=f"stty {setting}")
        pane.wait_for_text(OPENING_PROMPT)
        choice = "0" * 89 + "5"
        pane.type(choice + "\r")
        transcript = BANNER + [choice] + INFO_PAGE + ["", DAY_PROMPT]
        shown, cursor = window_of(transcript, 80, 24)
        pane.expect_screen(shown, cursor, f"stty {setting}: the run in 80x24")
        pane.type("15\r10\r1582\r")
        pane.wait_for_text(CLOSING_PROMPT)
        pane.type(" ")
        expect_equal(pane.ending(), "exit 0", "how the program ended")
        outcomes.append(f"stty {setting}: drawn as 80x24")
        pane.close()
    return ", ".join(outcomes)


@case
def escape_sequence_in_two_reads(program):
    # The bytes of one key may reach the program in two reads: ESC [ first,
    # its final byte later. Within the Esc timeout (50 ms) that is one key,
    # Left, and not Esc (which erases the line) with two characters after it.
    pane = start_mid_line(program)
    pane.type("2")
    row = row_of(pane, DAY_PROMPT.rstrip())
    line = DAY_PROMPT + "12"
    wait_until(
        lambda: pane.rows()[row] == line and pane.cursor() == (len(line), row), "the echo of 12"
    )
    for _ in range(10):
        started = time.monotonic()
        pane.send_bytes(b"\x1b[")
        wait_until(lambda: pane.typed_ahead() == 0, "ESC [ to be read")
        pane.send_bytes(b"D")
        gap = time.monotonic() - started
        if gap < 0.040:
            break
        # Too slow a send to tell: the line is typed anew, whatever came of it.
        wait_until(lambda: pane.typed_ahead() == 0, "D to be read")
        pane.send_bytes(b"\x19")  # Ctrl+Y erases the line
        pane.type("12")
        wait_until(
            lambda: pane.rows()[row] == line and pane.cursor() == (len(line), row),
            "the echo of 12 typed anew",
        )
    else:
        raise Failure("ten times the two parts took 40 ms or more to send")
    try:
        wait_until(lambda: pane.cursor() == (len(line) - 1, row), "Left")
    except Failure:
        raise Failure(
            f"not Left: the cursor at {pane.cursor()}, the line " f"{pane.rows()[row]!r}"
        ) from None
    expect_equal(pane.rows()[row], line, "the line after Left")
    pane.type("5\r10\r1582\r")  # the 5 takes the place of the 2
    pane.wait_for_text(CLOSING_PROMPT)
    check(DAY_PROMPT + "15\n" in pane.screen(), "the day typed over the 2 is not 15")
    pane.type(" ")
    expect_equal(pane.ending(), "exit 0", "how the program ended")
    return f"ESC [ and D in two reads {gap * 1000:.0f} ms apart: Left, then 15 read, exit 0"


# Standard output or input that would block: another process sharing the
# pipe has made it non-blocking, and its other end is slow. The program
# must sleep in poll until the pipe is ready, neither spinning on EAGAIN
# nor losing or repeating a byte.

# Bytes a line of blanks may hold: at most 32 and none of the keys that edit
# or end a line (NUL, BS, LF, CR, Ctrl+S, Ctrl+Y, Ctrl+Z, Esc).
BLANKS = bytes(b for b in range(1, 33) if b not in (8, 10, 13, 19, 25, 26, 27))


def lines_of_blanks(count):
    """Lines of blanks and control bytes, each another rotation, that the
    read passes over and echoes in full: 200 bytes each."""
    return [bytes(BLANKS[(i + j) % len(BLANKS)] for j in range(200)) for i in range(count)]


def blank_run_input(blank_lines):
    """A run whose day is read past the lines of blanks and whose year is
    no number: choice, blanks, day, month, bad year."""
    return [b"4\n", *(line + b"\n" for line in blank_lines), b"15\n", b"10\n", b"x\n"]


def blank_run_transcript(blank_lines):
    """What that run writes, up to its stop report."""
    texts = [
        b"\r\n".join(row.encode("ascii") for row in BANNER) + b"\r\n4\r\n\r\n",
        DAY_PROMPT.encode("ascii"),
        *(line + b"\r\n" for line in blank_lines),
        b"15\r\n",
        TEXTS["month_prompt"].encode("ascii"),
        b"10\r\n",
        TEXTS["year_prompt"].encode("ascii"),
        b"x\r\n",
    ]
    return b"".join(texts)


def expect_blank_run_output(output, blank_lines):
    """The whole transcript and its report, each byte once and in order."""
    expected = blank_run_transcript(blank_lines)
    check(
        output.startswith(expected),
        f"{len(output)} bytes, not the transcript of {len(expected)} bytes: first difference at "
        f"{next((i for i, (a, b) in enumerate(zip(output, expected)) if a != b), len(output))}",
    )
    report = output[len(expected) :].decode("ascii", "replace")
    found = re.fullmatch(report_pattern(106) + "\r\n", report.split("\n")[0] + "\n")
    check(found, f"no whole report after the transcript: {report!r}")
    expect_equal(
        report, "\r\n".join(report_lines(106, found.group(1))) + "\r\n\r\n", "the stop report"
    )


CHILDREN = []  # the programs the pipe cases started: none outlives the script


def start_on_pipes(program, **streams):
    child = subprocess.Popen(program.command, **streams)
    CHILDREN.append(child)
    return child


@atexit.register
def end_children():
    for child in CHILDREN:
        if child.returncode is None and child.poll() is None:
            child.kill()
            child.wait()


def set_non_blocking(descriptor):
    flags = fcntl.fcntl(descriptor, fcntl.F_GETFL)
    fcntl.fcntl(descriptor, fcntl.F_SETFL, flags | os.O_NONBLOCK)


def read_to_end(descriptor, size=65536, after_each_read=None):
    """Reads a pipe to its end, `size` bytes at a time, within the one
    timeout, calling after_each_read (a slow reader) after each read.
    Gives the bytes."""
    deadline = time.monotonic() + TIMEOUT
    data = b""
    while True:
        left = deadline - time.monotonic()
        check(left > 0, f"the output did not end; {len(data)} bytes came")
        if not select.select([descriptor], [], [], left)[0]:
            continue
        part = os.read(descriptor, size)
        if not part:
            return data
        data += part
        if after_each_read:
            after_each_read()


def ended(pid):
    return process_state(pid) in (None, "Z")


def waits_for_its_pipe(child, calls):
    """Waits until the program has ended or sleeps in a wait without
    timeout, as it must whenever its pipe is not ready; counts the calls
    it was found asleep in. (Looks often: the case waits so once a line.)"""
    seen = [None]

    def ended_or_waiting():
        if ended(child.pid):
            return "ended"
        call, seen[0] = waiting_without_timeout(child.pid)
        return call

    try:
        call = wait_until(
            ended_or_waiting,
            "the program to end or to sleep in a wait without timeout",
            every=0.001,
        )
    except Failure as failure:
        raise Failure(f"{failure}; last seen {seen[0]}") from None
    if call != "ended":
        calls[call] = calls.get(call, 0) + 1


def ended_with_usage(child):
    """Waits for the program's end within the one timeout: its exit status
    and the processor seconds it used."""
    pid, status, usage = wait_until(
        lambda: (lambda found: found if found[0] else None)(os.wait4(child.pid, os.WNOHANG)),
        "the program to end",
    )
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, usage.ru_utime + usage.ru_stime


@case
def output_that_would_block(program):
    # A pipe of one page with a reader that takes 256 bytes every 20 ms:
    # the program's output, some 22 KB, keeps finding the pipe full.
    blank_lines = lines_of_blanks(100)
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    set_non_blocking(write_end)
    child = start_on_pipes(program, stdin=subprocess.PIPE, stdout=write_end)
    os.close(write_end)
    child.stdin.write(b"".join(blank_run_input(blank_lines)))
    child.stdin.close()
    # The reader takes the next 256 bytes only once the program sleeps,
    # as it must while the pipe is full, without spinning on EAGAIN.
    calls = {}
    output = read_to_end(
        read_end, size=256, after_each_read=lambda: waits_for_its_pipe(child, calls)
    )
    os.close(read_end)
    status, used = ended_with_usage(child)
    expect_equal(status, 106, "the exit status")
    expect_blank_run_output(output, blank_lines)
    check(calls, "the program was never found waiting for the full pipe")
    return (
        f"non-blocking output to a slow reader: {len(output)} bytes whole and in order, "
        f"report included, asleep without timeout while the pipe was full ({calls}), "
        f"{used:.2f} s of processor time"
    )


@case
def input_that_would_block(program):
    # The input comes a line at a time on a non-blocking pipe, the next one
    # only once the program sleeps, as it must while the pipe is empty,
    # without spinning on EAGAIN.
    blank_lines = lines_of_blanks(50)
    read_end, write_end = os.pipe()
    set_non_blocking(read_end)
    child = start_on_pipes(program, stdin=read_end, stdout=subprocess.PIPE)
    os.close(read_end)
    lines = blank_run_input(blank_lines)
    calls = {}
    try:
        for line in lines:
            os.write(write_end, line)
            waits_for_its_pipe(child, calls)
    except BrokenPipeError:
        pass  # the program ended early: its status and output tell how
    os.close(write_end)
    output = read_to_end(child.stdout.fileno())
    child.stdout.close()
    status, used = ended_with_usage(child)
    expect_equal(status, 106, "the exit status")
    expect_blank_run_output(output, blank_lines)
    check(calls, "the program was never found waiting for the empty pipe")
    return (
        f"non-blocking input from a slow writer: {len(lines)} lines read whole, "
        f"asleep without timeout while the pipe was empty ({calls}), "
        f"{used:.2f} s of processor time"
    )


def bytes_in_pipe(descriptor):
    return struct.unpack("i", fcntl.ioctl(descriptor, termios.FIONREAD, struct.pack("i", 0)))[0]


@case
def stop_report_to_output_that_would_block(program):
    # The run waits at the year prompt with its output all read. Then the
    # test, sharing the non-blocking pipe of one page, fills it but for the
    # 3 bytes of the echo of "x": the report finds the pipe full, and must
    # wait for the reader rather than be dropped.
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    set_non_blocking(write_end)
    child = start_on_pipes(program, stdin=subprocess.PIPE, stdout=write_end)
    child.stdin.write(b"4\n15\n10\n")
    child.stdin.flush()
    before_year = blank_run_transcript([])[: -len(b"x\r\n")]
    output = b""
    while len(output) < len(before_year):
        part = os.read(read_end, 4096)
        check(part, f"the output ended after {output!r}")
        output += part
    expect_equal(output, before_year, "the transcript up to the year prompt")
    wait_until(lambda: process_state(child.pid) == "S", "the program to wait at the year")
    filler = b"#" * (4096 - 3)
    expect_equal(os.write(write_end, filler), len(filler), "the filler written at once")
    os.close(write_end)
    child.stdin.write(b"x\n")
    child.stdin.close()
    # The echo fills the page; the report then either waits or is lost.
    wait_until(
        lambda: bytes_in_pipe(read_end) == 4096 and process_state(child.pid) in ("S", "Z"),
        "the echo of x in the pipe",
    )
    rest = read_to_end(read_end)
    os.close(read_end)
    expect_equal(child.wait(timeout=TIMEOUT), 106, "the exit status")
    check(rest.startswith(filler + b"x\r\n"), f"not the filler and the echo: {rest[4090:]!r}")
    report = rest[len(filler) + 3 :].decode("ascii", "replace")
    found = re.match(report_pattern(106), report)
    check(found, f"no whole report after the echo: {report!r}")
    expect_equal(
        report, "\r\n".join(report_lines(106, found.group(1))) + "\r\n\r\n", "the stop report"
    )
    return "a full non-blocking pipe at the stop: the report waited for the reader, whole"


# Hostile input.


def echo_cells(pane, first_row):
    """The cells from the left of `first_row` up to the cursor, read across
    rows. Each row passed is full: a glyph of two cells, or one of none,
    would leave it with another number of characters."""
    columns = int(pane.format("#{pane_width}"))
    column, row = pane.cursor()
    rows = pane.rows()
    cells = ""
    for full_row in rows[first_row:row]:
        expect_equal(len(full_row), columns, "characters in a full screen row")
        cells += full_row
    check(len(rows[row]) >= column, "fewer characters than cells left of the cursor")
    return cells + rows[row][:column]


def expect_glyph_cells(cells, stored):
    """Each stored byte drawn as one visible character, ASCII as itself."""
    expect_equal(len(cells), len(stored), "cells drawn")
    for cell, byte in zip(cells, stored):
        check(not (ord(cell) < 0x20 or 0x7F <= ord(cell) < 0xA0), f"byte {byte} drawn as a control")
        if 0x20 <= byte < 0x7F:
            expect_equal(cell, chr(byte), f"the cell of byte {byte}")


def expect_terminal_untouched(pane, state_before):
    expect_equal(pane.modes(), state_before, "the pane's title and modes")
    check(TITLE in state_before, "the pane's title was not set")
    check(no_colours(pane), "cells in other colours")


@case
def all_bytes_through_a_pipe(program):
    # Every byte value on one line, the keys that edit or end the line first
    # (on an empty line they change nothing but the two line ends), and the
    # pipe left open so that the program waits with the line on the screen.
    editing = [0, 8, 19, 25, 26, 27, 10, 13]
    stored = [b for b in range(1, 256) if b not in editing]
    data = bytes(editing + stored)
    pane = Pane(
        program.command,
        command="(cat bytes.bin; exec sleep 100000) | {program}",
        files={"bytes.bin": data},
    )
    pane.wait_for_text(OPENING_PROMPT)
    state = pane.modes()
    check(no_colours(pane), "the banner is in other colours")
    first_row = prompt_row(pane) + 3  # after the choice's two empty lines
    drawn = [b for b in stored if b != 7]  # BEL takes no cell
    columns = 80
    end = (first_row + len(drawn) // columns, len(drawn) % columns)
    wait_until(lambda: pane.cursor() == (end[1], end[0]), f"the cursor at {end}")
    pane.wait_for_idle()
    expect_equal(pane.cursor(), (end[1], end[0]), "the cursor after the echo")
    expect_glyph_cells(echo_cells(pane, first_row), drawn)
    expect_terminal_untouched(pane, state)
    check(pane.file("report") is None, "the program ended")
    return (
        f"256 byte values through a pipe: {len(stored)} kept, {len(drawn)} cells "
        f"(BEL none), title, modes and colours unchanged"
    )


def windows_1252_text():
    """Every character of the single-byte set a key can type: printable
    ASCII, the controls that are not editing or ending keys, and every
    defined byte from 0x80 up, as the Unicode character a terminal sends."""
    controls = [1, 2, 4, 5, 6, 9, 11, 12, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 29, 30, 31]
    stored = controls + list(range(0x20, 0x7F))
    text = "".join(chr(b) for b in stored)
    for byte in range(0x80, 0x100):
        try:
            character = bytes([byte]).decode("cp1252")
        except UnicodeDecodeError:
            continue  # one of the five bytes with no character
        stored.append(byte)
        text += character
    return stored, text


@case
def all_characters_through_send_keys(program):
    pane = Pane(program.command)
    pane.wait_for_text(OPENING_PROMPT)
    state = pane.modes()
    stored, text = windows_1252_text()
    pane.type(text)
    first_row = prompt_row(pane) + 1
    end = (first_row + len(stored) // 80, len(stored) % 80)
    wait_until(lambda: pane.cursor() == (end[1], end[0]), f"the cursor at {end}")
    cells = echo_cells(pane, first_row)
    expect_glyph_cells(cells, stored)
    for cell, byte, typed in zip(cells, stored, text):
        if byte >= 0x80:
            expect_equal(cell, typed, f"the cell of byte {byte}")
    expect_terminal_untouched(pane, state)
    pane.type("\r")
    pane.wait_for_text(report_start(106))
    expect_equal(pane.ending(), "exit 106", "how the program ended")
    return (
        f"{len(stored)} characters typed, each stored and drawn in one cell as "
        f"itself, title, modes and colours unchanged, {expect_modes_restored(pane)}"
    )


@case
def all_bytes_through_send_keys(program):
    # Raw bytes 0 to 255 as a terminal would pass them, but for the two
    # that end the process (Ctrl+C, Ctrl+\): the program must stay, draw
    # whatever it keeps one cell each, and leave the pane as it was.
    pane = Pane(program.command)
    pane.wait_for_text(OPENING_PROMPT)
    state = pane.modes()
    pane.send_bytes(bytes(b for b in range(256) if b not in (0x03, 0x1C)))
    pane.wait_for_idle()
    check(pane.file("report") is None, f"the program ended: {pane.file('report')}")
    for row in pane.rows():
        check(len(row) <= 80, "a row holds more characters than cells")
        check(all(not (ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0) for c in row), "a control drawn")
    expect_terminal_untouched(pane, state)
    pane.send_bytes(b"\x1c")
    return (
        f"bytes 0..255 but 3 and 28 sent raw: program alive, title, modes and "
        f"colours unchanged, then Ctrl+\\: {ended_by(pane, signal.SIGQUIT)}"
    )


def peak_memory_kib(pid):
    status = open(f"/proc/{pid}/status").read()
    return int(status.split("VmHWM:")[1].split()[0])


def memory_after_choice_line(program, line):
    """Types `line` as the choice through a FIFO kept open, and gives the
    program's peak resident memory once it waits for the day, then the pane."""
    pane = Pane(program.command, command="{program} < choice.fifo", fifos=["choice.fifo"])
    fifo = open(pane.path("choice.fifo"), "wb")
    fifo.write(line)
    fifo.flush()
    pane.wait_for_text(DAY_PROMPT.rstrip())
    pane.wait_for_idle()
    peak_kib = peak_memory_kib(pane.pid())
    fifo.close()  # the end of input at the day prompt: stop 100
    expect_equal(pane.ending(), "exit 100", "how the program ended")
    return peak_kib, pane


@case
def one_mebibyte_line(program):
    # A line of zeros: its first 254 bytes make the valid token 0, so the
    # program goes on and its memory can be read while it waits.
    baseline_kib, _ = memory_after_choice_line(program, b"0\n")
    peak_kib, pane = memory_after_choice_line(program, b"0" * (1 << 20) + b"\n")
    rows = pane.screen().split("\n")
    kept = "".join(rows[prompt_row(pane) + 1 :]).split(DAY_PROMPT.rstrip())[0]
    expect_equal(kept, "0" * 254, "the line kept on the screen")
    check(
        peak_kib - baseline_kib < 256,
        f"memory grew by {peak_kib - baseline_kib} KiB over a one-byte line",
    )
    return (
        f"1 MiB line: 254 bytes kept (the token 0), peak resident memory {peak_kib} KiB "
        f"against {baseline_kib} KiB after a one-byte line"
    )


@case
def stdin_from_dev_null(program):
    pane = Pane(program.command, command="{program} < /dev/null")
    pane.wait_for_text(report_start(100))
    expect_equal(pane.ending(), "exit 100", "how the program ended")
    return "standard input /dev/null: stop 100 (end of input) at once, exit 100"


@case
def stdin_without_final_line_end(program):
    pane = Pane(
        program.command, command="{program} < date.txt", files={"date.txt": b"4\n15\n10\n1582"}
    )
    expect_equal(pane.ending(), "exit 0", "how the program ended")
    screen = pane.screen()
    check(TEXTS["year_prompt"] + "1582" in screen, "the last, unended line was not taken")
    check(result_line("friday") in screen, "the result is missing")
    return "a file without a final line end: its last line counts, a Friday, exit 0"


@case
def stdin_pipe_never_closed(program):
    pane = Pane(program.command, command="exec sleep 100000 | {program}")
    pane.wait_for_text(OPENING_PROMPT)
    pid = pane.pid()
    pane.wait_for_idle()
    # Asleep in a call that only input ends, the program uses no processor
    # time however long the pipe stays open.
    call = wait_until_waiting_without_timeout(pid)
    check(pane.file("report") is None, "the program ended")
    os.kill(pid, signal.SIGTERM)
    expect_equal(pane.ending(), "signal 15", "how the program ended")
    return f"a pipe never closed: waits, asleep in {call} without timeout"


# Standard input that cannot be read: closed, opened for writing only
# (EBADF), a terminal read from a background job whose SIGTTIN is ignored
# (EIO). Each ends the input: stop 100 at once, never a read tried again.
@case
def stdin_closed_or_unreadable(program):
    outcomes = []
    for what, command, reporter in (
        ("closed", "{program} <&-", True),
        ("open for writing only (EBADF)", "{program} 0>/dev/null", True),
        (
            "the terminal, from the background (EIO)",
            "set -m\ntrap '' TTIN\n{program} &\nwait $!",
            False,
        ),
    ):
        pane = Pane(program.command, command=command, reporter=reporter)
        try:
            pane.wait_for_text(report_start(100))
        except Failure as failure:
            raise Failure(f"standard input {what}: {failure}") from None
        status = pane.ending() if reporter else f"exit {pane.shell_status()}"
        expect_equal(status, "exit 100", f"how the program ended, standard input {what}")
        outcomes.append(what)
        pane.close()
    return "stop 100 at once, standard input " + "; ".join(outcomes)


@case
def end_of_input_after_a_read_that_would_block(program):
    # Another process made the pipe non-blocking: the program finds it
    # empty, sleeps until it is ready, and then finds its end.
    read_end, write_end = os.pipe()
    set_non_blocking(read_end)
    child = start_on_pipes(program, stdin=read_end, stdout=subprocess.PIPE)
    os.close(read_end)
    os.write(write_end, b"4\n")
    call = wait_until_waiting_without_timeout(child.pid, "the read of the empty pipe")
    os.close(write_end)
    output = read_to_end(child.stdout.fileno())
    child.stdout.close()
    status, used = ended_with_usage(child)
    expect_equal(status, 100, "the exit status")
    check(report_start(100).encode() in output, "no report of stop 100")
    return f"asleep in {call} on the empty pipe, then its end: stop 100, {used:.2f} s of processor time"


@case
def rest_of_a_line_dropped_up_to_its_line_end(program):
    # The day's line is 1, a Tab and 2: the 2 goes with the rest of the
    # line, and the month is the 3 of the next line (1.3.2000, not 1.2.2000).
    child = start_on_pipes(program, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    output, _ = child.communicate(b"4\n1\t2\n3\n2000\n\n", timeout=TIMEOUT)
    expect_equal(child.returncode, 0, "the exit status")
    check(
        result_line("wednesday").encode() in output,
        f"not {result_line('wednesday')!r}: {output[-80:]!r}",
    )
    return "4, 1<Tab>2, 3, 2000: " + WEEKDAYS["wednesday"]


@case
def screen_cleared_at_start(program):
    # The terminal shows a shell's lines when the program starts: none of
    # them may stand beside the banner.
    pane = Pane(program.command, before="for i in $(seq 1 30); do echo left on the screen $i; done")
    shown, cursor = window_of(BANNER + [""], 80, 25)
    pane.expect_screen(shown, cursor, "the banner on a cleared screen")
    pane.type("\x1b")  # no key the program acts on; a Ctrl+C ends it
    pane.send_bytes(b"\x03")
    return ended_by(pane, signal.SIGINT) + ", the screen cleared of 30 lines first"


# Two signals that end the program, and the actions they had before it.


@case
def ignored_abort_leaves_ctrl_c_ending(program):
    # SIGABRT ignored at start-up keeps its SIG_IGN; SIGINT's own earlier
    # action, the default, is what Ctrl+C ends the program by.
    pane = Pane(program.command, before="trap '' ABRT")
    pane.wait_for_text(OPENING_PROMPT)
    pane.wait_for_raw_input()
    if not program.runner:  # an emulator's own handlers hide the program's
        check(signal.SIGABRT in ignored_signals(pane.pid()), "SIGABRT no longer ignored")
    pane.send_bytes(b"\x03")
    return "SIGABRT ignored at start-up: " + ended_by(pane, signal.SIGINT)


@case
def two_ending_signals_together(program):
    # Suspended, the program is sent SIGINT and SIGTERM, then continued: both
    # wait for it, and the first one delivered ends it.
    pane = start_mid_line(program)
    pid = pane.pid()
    os.kill(pid, signal.SIGSTOP)
    wait_until(lambda: process_state(pid) == "T", "the program to be suspended")
    os.kill(pid, signal.SIGINT)
    os.kill(pid, signal.SIGTERM)
    os.kill(pid, signal.SIGCONT)
    return "SIGINT and SIGTERM while suspended, then SIGCONT: " + ended_by(pane, signal.SIGINT)


# Windows of odd sizes: a whole run, each with what its last rows must show.

DATE_RUN = "4\r15\r10\r1582\r"


def window_run(program, columns, rows):
    pane = Pane(program.command, columns=columns, rows=rows)
    pane.pid()
    wait_until(lambda: pane.stty_now() != pane.before, "raw mode")
    pane.type(DATE_RUN)
    pane.wait_for_idle()
    return pane


def finish_window_run(pane, what):
    pane.type("x")
    expect_equal(pane.ending(), "exit 0", "how the program ended")
    return f"{what}, exit 0, {expect_modes_restored(pane)}"


@case
def window_1x1(program):
    pane = window_run(program, 1, 1)
    expect_equal(pane.cursor(), (0, 0), "the cursor")
    return finish_window_run(pane, "1x1 window: the run goes through")


@case
def window_1x200(program):
    pane = window_run(program, 1, 200)
    rows = pane.screen().split("\n")
    # Each byte wraps at once, so the line end leaves an empty row.
    column = "".join(row or " " for row in rows[175:198])
    expect_equal(column, CLOSING_PROMPT, "the closing prompt down the column")
    expect_equal(rows[198:], ["", ""], "the rows below the closing prompt")
    expect_equal(pane.cursor(), (0, 199), "the cursor")
    return finish_window_run(
        pane, "1x200 window: every byte wraps, the closing prompt runs down the column"
    )


@case
def window_300x3(program):
    pane = window_run(program, 300, 3)
    expect_equal(pane.screen().split("\n"), ["", CLOSING_PROMPT, ""], "the last three rows")
    expect_equal(pane.cursor(), (0, 2), "the cursor")
    return finish_window_run(pane, "300x3 window: scrolled to the closing prompt")


def day_prompt_line(pane, typed):
    """The day prompt's row shows `typed`, with the cursor after it."""
    rows = pane.rows()
    row = next((i for i, text in enumerate(rows) if text.startswith(DAY_PROMPT.rstrip())), None)
    return (
        row is not None
        and rows[row] == (DAY_PROMPT + typed).rstrip()
        and pane.cursor() == (len(DAY_PROMPT) + len(typed), row)
    )


@case(listed=False)
def valgrind(program):
    checked = [
        "valgrind",
        "-q",
        "--error-exitcode=1",
        "--leak-check=full",
        "--errors-for-leak-kinds=definite",
        *program.command,
    ]
    pane = Pane(checked)
    pane.wait_for_text(OPENING_PROMPT)
    tool = os.path.basename(os.readlink(f"/proc/{pane.pid()}/exe"))
    check(tool.startswith("memcheck"), f"the program runs under {tool}, not valgrind's memcheck")
    pane.type("5\r")
    wait_until(lambda: day_prompt_line(pane, ""), "the day prompt")
    pane.type("1")
    wait_until(lambda: day_prompt_line(pane, "1"), "the echo of 1")
    pane.type("\x1b")  # a lone Esc, not the start of a sequence: the line is erased
    wait_until(lambda: day_prompt_line(pane, ""), "the line erased by Esc")
    pane.type("29\r2\r200")
    pane.send_bytes(b"\x1b[H2\x1b[F0\r")  # Home, overwrite the 2, End, one more 0
    pane.wait_for_text(CLOSING_PROMPT)
    check(result_line("tuesday") in pane.screen(), "29.2.2000 is not a Tuesday")
    pane.type("\r")
    expect_equal(pane.ending(), "exit 0", "valgrind's verdict")
    piped = Pane(checked, command="printf 'x\\n' | {program}")
    expect_equal(piped.ending(), "exit 106", "valgrind's verdict on a stop")
    return "valgrind clean on a terminal run (page, editing keys, result) and on a piped stop"


if __name__ == "__main__":
    sys.exit(main())

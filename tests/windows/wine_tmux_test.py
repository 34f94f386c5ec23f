#!/usr/bin/env python3
"""Runs the Windows program under Wine in a tmux pane and checks what the
pane shows, cell by cell and with the cursor, and the exit status. Wine's
console draws its screen buffer on the pane, so the pane shows the
console's cells. Keys go one send-keys call each; Home and End as the
bytes a terminal sends for them. Interrupt characters are off in the pane
(stty -isig) so that no key of a case can end Wine itself, which leaves
the terminal's settings changed on purpose: they are not compared.

The runner is the command that runs a Windows program (Wine and its
prefix); QV_ADDR2LINE names the toolchain's addr2line. (Command line:
tests/harness.py.)
"""
import re
import subprocess
import sys

from harness import (BANNER, DAY_PROMPT, INFO_PAGE, ProgramRun, case, check, closing, date_entry,
                     environment, main)

HOME = b"\x1b[H"
END = b"\x1b[F"


def start(program, rows=25):
    return ProgramRun(program, 80, rows, before="stty -isig")


def type_keys(run, text):
    """Each character of a text as a key of its own."""
    for character in text:
        run.pane.type(character)


def type_line(run, text):
    type_keys(run, text)
    run.pane.keys("Enter")


def expect_stop_in_source(run, number, transcript):
    """A run-time stop as on POSIX; its place must also be a line of the
    program's source, as the toolchain's addr2line reads the .exe."""
    place = run.expect_stop(number, transcript, modes_given_back=False)
    found = subprocess.run([environment("QV_ADDR2LINE"), "-e", run.program.file, "0x" + place],
                           capture_output=True, text=True).stdout.strip()
    check(re.search(r"/dialogue/[a-z_]+\.cpp:[0-9]+", found),
          f"the place {place} is no line of the program: {found}")
    return f"place {place} is {found}"


@case
def complete_screen(program):
    run = start(program)
    for line in ("4", "15", "10", "1582"):
        type_line(run, line)
    run.expect_screen(BANNER + ["4"] + date_entry("15", "10", "1582") + closing("friday") + [""])
    run.pane.keys("Enter")
    run.expect_end(0, modes_given_back=False)


@case
def info_page(program):
    # 30 rows: the page scrolls the banner away.
    run = start(program, rows=30)
    type_line(run, "5")
    run.expect_screen(BANNER + ["5"] + INFO_PAGE + ["", DAY_PROMPT])
    for line in ("1", "3", "2000"):
        type_line(run, line)
    run.expect_screen(BANNER + ["5"] + INFO_PAGE + date_entry("1", "3", "2000") +
                      closing("wednesday") + [""])
    run.pane.keys("x")
    run.expect_end(0, modes_given_back=False)


@case
def stop_not_a_number(program):
    run = start(program)
    type_line(run, "abc")
    return expect_stop_in_source(run, 106, BANNER + ["abc"])


@case
def editing(program):
    run = start(program)

    def after(action, line, column):
        action()
        run.expect_screen(BANNER + [line], column)

    after(lambda: type_keys(run, "789"), "789", 3)
    after(lambda: run.pane.keys("Left"), "789", 2)
    after(lambda: run.pane.keys("5"), "785", 3)  # no insert mode: overwrites the 9
    after(lambda: run.pane.send_bytes(HOME), "785", 0)
    after(lambda: run.pane.keys("4"), "485", 1)
    after(lambda: run.pane.send_bytes(END), "485", 3)
    after(lambda: run.pane.keys("BSpace"), "48", 2)
    run.pane.keys("Left")
    # Escape erases the whole line, the part right of the cursor too.
    after(lambda: run.pane.keys("Escape"), "", 0)
    after(lambda: run.pane.type("è"), "è", 1)
    after(lambda: run.pane.keys("x"), "èx", 2)  # the next cell: è took one
    after(lambda: run.pane.keys("Escape"), "", 0)
    type_line(run, "4")
    run.expect_screen(BANNER + ["4", "", DAY_PROMPT])
    run.pane.type("è")
    run.pane.keys("Enter")
    return expect_stop_in_source(run, 106, BANNER + ["4", "", DAY_PROMPT + "è"])


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the Windows program under Wine in a tmux pane and checks what the
pane shows, cell by cell and with the cursor, and the exit status, for
every dialogue run of tests/screens/runs.txt and for the line editor's
keys. Wine's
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

from harness import (
    BANNER,
    DAY_PROMPT,
    ProgramRun,
    case,
    cases_of_runs,
    check,
    environment,
    main,
    run_in_pane,
)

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


def expect_place_in_source(program, place):
    """The place of a stop report must be a line of the program's source,
    as the toolchain's addr2line reads the .exe."""
    found = subprocess.run(
        [environment("QV_ADDR2LINE"), "-e", program.file, "0x" + place],
        capture_output=True,
        text=True,
    ).stdout.strip()
    check(
        re.search(r"/(calendar|console|dialogue)/[a-z_]+\.(cpp|h):[0-9]+", found),
        f"the place {place} is no line of the program: {found}",
    )
    return f"place {place} is {found}"


def under_wine(program, run):
    """A dialogue run as on POSIX, a key a send-keys call; a stop's place
    must also be a line of the program's source."""
    place = run_in_pane(
        program, run, type_line=type_line, before="stty -isig", modes_given_back=False
    )
    return place and expect_place_in_source(program, place)


# Every dialogue run of runs.txt.
cases_of_runs(under_wine)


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
    place = run.expect_stop(106, BANNER + ["4", "", DAY_PROMPT + "è"], modes_given_back=False)
    return expect_place_in_source(program, place)


if __name__ == "__main__":
    sys.exit(main())

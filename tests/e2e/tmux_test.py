#!/usr/bin/env python3
"""The real program in a tmux pane of a fixed size: what the pane shows,
cell by cell and with the cursor, the exit status, and that the
terminal's settings are the same after the run as before it.
(Command line: tests/harness.py.)"""
import sys

from harness import BANNER, DAY_PROMPT, INFO_PAGE, ProgramRun, case, closing, date_entry, main


@case
def complete_screen(program):
    run = ProgramRun(program, 80, 25)
    run.pane.type("4\r15\r10\r1582\r")
    run.expect_screen(BANNER + ["4"] + date_entry("15", "10", "1582") + closing("friday") + [""])
    run.pane.keys("Enter")
    run.expect_end(0)


def info_page_run(program, rows):
    run = ProgramRun(program, 80, rows)
    run.pane.type("5\r")
    run.expect_screen(BANNER + ["5"] + INFO_PAGE + ["", DAY_PROMPT])
    run.pane.type("1\r3\r2000\r")
    run.expect_screen(BANNER + ["5"] + INFO_PAGE + date_entry("1", "3", "2000") +
                      closing("wednesday") + [""])
    run.pane.type("x")
    run.expect_end(0)


@case
def info_page_tall(program):
    info_page_run(program, 40)


@case
def info_page_short(program):
    info_page_run(program, 10)


@case
def narrow_window(program):
    run = ProgramRun(program, 40, 25)
    run.pane.type("4\r31\r12\r32767\r")
    run.expect_screen(BANNER + ["4"] + date_entry("31", "12", "32767") + closing("sunday") + [""])
    run.pane.keys("Space")
    run.expect_end(0)


@case
def stop_not_a_number(program):
    run = ProgramRun(program, 80, 25)
    run.pane.type("abc\r")
    run.expect_stop(106, BANNER + ["abc"])


@case
def stop_out_of_range(program):
    run = ProgramRun(program, 80, 25)
    run.pane.type("4\r1\r3\r40000\r")
    run.expect_stop(201, BANNER + ["4"] + date_entry("1", "3", "40000"))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The real program in a tmux pane of a fixed size: what the pane shows,
cell by cell and with the cursor, the exit status, and that the
terminal's settings are the same after the run as before it.
(Command line: tests/harness.py.)"""
import sys

from harness import BANNER, DAY_PROMPT, INFO_PAGE, ProgramRun, case, check, closing, date_entry, \
    main
from tmux_pane import Pane, process_state, session_members, wait_until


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


def sleepers(pids):
    def name(pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                return f.read().strip()
        except OSError:
            return None

    return [pid for pid in pids if name(pid) == "sleep"]


@case
def closed_pane_leaves_nothing_running(program):
    # Around the program, two processes a hang-up does not end: a writer
    # into it in the shell's own process group, and a reader of its output
    # that ignores SIGHUP. Closing the pane must end them with the rest.
    pane = Pane(program.command, command="(exec sleep 100000) | {program} | "
                                         "(trap '' HUP; exec sleep 100000)")
    pane.pid()

    def all_started():
        members = session_members(pane.session)
        return members if len(sleepers(members)) == 2 else None

    members = wait_until(all_started, "the writer and the reader to start")
    pane.close()
    left = [pid for pid in members if process_state(pid) not in (None, "Z")]
    check(not left, f"still running after the pane closed: {left} of {members}")
    return f"{len(members)} processes of the pane, none left"


if __name__ == "__main__":
    sys.exit(main())

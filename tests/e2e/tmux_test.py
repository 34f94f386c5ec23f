#!/usr/bin/env python3
"""The real program in a tmux pane of a fixed size: what the pane shows,
cell by cell and with the cursor, the exit status, and that the
terminal's settings are the same after the run as before it, for every
dialogue run of tests/screens/runs.txt; and that a closed pane leaves
nothing running.
(Command line: tests/harness.py.)"""
import sys

from harness import case, cases_of_runs, check, main, run_in_pane
from tmux_pane import Pane, process_state, session_members, wait_until


def in_pane(program, run):
    place = run_in_pane(program, run)
    return place and f"stop {run.status}, its place {place}"


# Every dialogue run of runs.txt, keys sent as a person types them.
cases_of_runs(in_pane)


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
    pane = Pane(
        program.command,
        command="(exec sleep 100000) | {program} | " "(trap '' HUP; exec sleep 100000)",
    )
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

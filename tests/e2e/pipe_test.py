#!/usr/bin/env python3
"""The real program with its input and output on pipes: the transcript,
byte for byte, is every text and line end the run writes and the echo of
every typed line, with nothing for the clearing of the screen, for every
dialogue run of tests/screens/runs.txt that ends; and with
its output on a full disk, the stop of the failed write.
(Command line: tests/harness.py.)"""
import re
import subprocess
import sys

from harness import RUNS, case, cases_of_runs, check, main, report_pattern
from tmux_pane import TIMEOUT


def run(program, keys):
    return subprocess.run(program.command, input=keys, capture_output=True, timeout=TIMEOUT)


def expect_run(program, keys, status, expected):
    """Runs the program on `keys`: its status, its output, and nothing on
    standard error."""
    result = run(program, keys)
    failures = []
    if result.returncode != status:
        failures.append(f"exit status {result.returncode}, expected {status}")
    if result.stderr:
        failures.append(f"wrote to standard error: {result.stderr!r}")
    if result.stdout != expected:
        failures.append(f"output\n  {result.stdout!r}\nexpected\n  {expected!r}")
    check(not failures, "; ".join(failures))


def on_pipes(program, run_of_table):
    """A dialogue run on pipes: its lines and closing key typed as bytes,
    its transcript written byte for byte. A stop's report follows the
    echo of the bad token; its place is the program's own."""
    keys = run_of_table.typed().encode("ascii")
    place = None
    if run_of_table.status != 0:
        first = run(program, keys).stdout.decode("ascii", "replace")
        found = re.search("^" + report_pattern(run_of_table.status) + "\r$", first, re.MULTILINE)
        check(found, f"no report line in the output {first!r}")
        place = found.group(1)
    expect_run(program, keys, run_of_table.status, run_of_table.written(place).encode("ascii"))
    return place and f"stop {run_of_table.status}, its place {place}"


def runs_on_pipes():
    """The dialogue runs of runs.txt that end (on pipes the end of the
    input would end one that waits), one of each input: a pipe has no
    window, and runs that differ in their window alone write the same."""
    typed = {}
    for run_of_table in RUNS.values():
        if run_of_table.status != "waits":
            typed.setdefault(run_of_table.typed(), run_of_table)
    return list(typed.values())


cases_of_runs(on_pipes, prefix="pipe_", runs=runs_on_pipes())


@case
def pipe_output_to_a_full_disk(program):
    # /dev/full takes no byte, as a full disk: the first write fails, and
    # the run stops with 101, its report lost too, nothing on standard error.
    with open("/dev/full", "wb") as full:
        result = subprocess.run(
            program.command,
            input=b"4\n15\n10\n1582\n\n",
            stdout=full,
            stderr=subprocess.PIPE,
            timeout=TIMEOUT,
        )
    check(result.returncode == 101, f"exit status {result.returncode}, expected 101")
    check(not result.stderr, f"wrote to standard error: {result.stderr!r}")


if __name__ == "__main__":
    sys.exit(main())

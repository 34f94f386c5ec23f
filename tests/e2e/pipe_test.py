#!/usr/bin/env python3
"""The real program with its input and output on pipes: the transcript,
byte for byte, is every text and line end the run writes and the echo of
every typed line, with nothing for the clearing of the screen; and with
its output on a full disk, the stop of the failed write.
(Command line: tests/harness.py.)"""
import re
import subprocess
import sys

from harness import BANNER, INFO_PAGE, case, check, closing, date_entry, main, report_lines, \
    report_pattern
from tmux_pane import TIMEOUT


def crlf(rows):
    """Rows of a transcript with the CR LF line end after each."""
    return "".join(row + "\r\n" for row in rows).encode("ascii")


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


@case
def pipe_scripted(program):
    expect_run(program, b"4\n1\n3\n2000\n", 0,
               crlf(BANNER + ["4"] + date_entry("1", "3", "2000") + closing("wednesday")))


@case
def pipe_page(program):
    expect_run(program, b"5\n29\n2\n2000\n", 0,
               crlf(BANNER + ["5"] + INFO_PAGE + date_entry("29", "2", "2000") +
                    closing("tuesday")))


@case
def pipe_stop(program):
    # The report follows the echo of the bad token; its place is the program's own.
    first = run(program, b"abc\n").stdout.decode("ascii", "replace")
    found = re.search("^" + report_pattern(106) + "\r$", first, re.MULTILINE)
    check(found, f"no report line in the output {first!r}")
    expect_run(program, b"abc\n", 106,
               crlf(BANNER + ["abc", *report_lines(106, found.group(1)), ""]))


@case
def pipe_output_to_a_full_disk(program):
    # /dev/full takes no byte, as a full disk: the first write fails, and
    # the run stops with 101, its report lost too, nothing on standard error.
    with open("/dev/full", "wb") as full:
        result = subprocess.run(program.command, input=b"4\n15\n10\n1582\n\n", stdout=full,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
    check(result.returncode == 101, f"exit status {result.returncode}, expected 101")
    check(not result.stderr, f"wrote to standard error: {result.stderr!r}")


if __name__ == "__main__":
    sys.exit(main())

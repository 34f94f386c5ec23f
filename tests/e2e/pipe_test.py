#!/usr/bin/env python3
"""Runs the real program with its input and output on pipes: the
transcript, byte for byte, is every text and line end the run writes and
the echo of every typed line, with nothing for the clearing of the screen;
and with its output on a full disk, the failed write's stop.

    pipe_test.py PROGRAM
"""
import os
import re
import subprocess
import sys

from screens import BANNER, INFO_PAGE, closing, date_entry
from tmux_pane import TIMEOUT


def crlf(rows):
    """Rows of a transcript with the CR LF line end after each."""
    return "".join(row + "\r\n" for row in rows).encode("ascii")


def run(program, name, keys, status, expected):
    """Runs the program on `keys`; gives the failures found."""
    result = subprocess.run([program], input=keys, capture_output=True, timeout=TIMEOUT)
    failures = []
    if result.returncode != status:
        failures.append(f"exit status {result.returncode}, expected {status}")
    if result.stderr:
        failures.append(f"wrote to standard error: {result.stderr!r}")
    if result.stdout != expected:
        failures.append(f"output\n  {result.stdout!r}\nexpected\n  {expected!r}")
    return [f"FAIL ({name}): {failure}" for failure in failures]


def run_to_a_full_disk(program):
    """Output to /dev/full, which takes no byte, as a full disk: the first
    write fails and the run stops with 101, with nothing on standard
    error. Gives the failures found."""
    with open("/dev/full", "wb") as full:
        result = subprocess.run([program], input=b"4\n15\n10\n1582\n\n", stdout=full,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
    failures = []
    if result.returncode != 101:
        failures.append(f"exit status {result.returncode}, expected 101")
    if result.stderr:
        failures.append(f"wrote to standard error: {result.stderr!r}")
    return [f"FAIL (full disk): {failure}" for failure in failures]


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    failures += run(program, "scripted", b"4\n1\n3\n2000\n", 0,
                    crlf(BANNER + ["4"] + date_entry("1", "3", "2000") + closing("Mercoledi'")))
    failures += run(program, "page", b"5\n29\n2\n2000\n", 0,
                    crlf(BANNER + ["5"] + INFO_PAGE + date_entry("29", "2", "2000") +
                         closing("Martedi'")))
    # The report follows the echo of the bad token; its place is the program's own.
    first = subprocess.run([program], input=b"abc\n", capture_output=True, timeout=TIMEOUT).stdout
    found = re.search(rb"^Runtime error 106 at \$([0-9A-F]{8})\r$", first, re.MULTILINE)
    if found is None:
        failures.append("FAIL (stop): no report line in the output")
    place = found.group(1).decode() if found else "????????"
    failures += run(program, "stop", b"abc\n", 106,
                    crlf(BANNER + ["abc", f"Runtime error 106 at ${place}", f"  ${place}", ""]))
    failures += run_to_a_full_disk(program)
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

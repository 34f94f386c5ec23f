#!/usr/bin/env python3
"""Every stop the program can make, each run on pipes, and the place its
report names, resolved in the program file by the target's addr2line
(QV_ADDR2LINE), or in QV_DEBUG_FILE when it is set: the debug file that
ships beside a stripped program. For each stop, `addr2line -f -i -e PROGRAM 0x<digits>`
must print as its last (outermost) frame the function that ran the failed
check, with the source line of that check; stops of one check share their
place and different checks have different places. (Command line:
tests/harness.py.)"""
import os
import re
import subprocess
import sys

from harness import case, check, environment, main, report_pattern
from tmux_pane import TIMEOUT

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# name | keys | status | file | function | its head | the check, first after the head
STOPS = r"""
choice     | 32768\n                | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
day        | 4\n40000\n             | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
month      | 4\n1\n-40000\n         | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
year       | 4\n1\n1\n99999\n       | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
year_less_1| 4\n1\n1\n-32768\n      | 201 | calendar/weekday.cpp  | calendar::compute_weekday | compute_weekday(const   | check_range16(
day_number | 4\n32767\n12\n2000\n   | 201 | calendar/weekday.cpp  | calendar::day_number      | day_number(std::int16_t | check_range16(
stop_106   | 4\n1\n1x\n             | 106 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_io();
stop_100   | 4\n1\n                 | 100 | console/console.cpp   | console::edit_line        | edit_line() {           | run_time_stop(
"""


def check_line(file, head, check_text):
    """The number of the first line holding the check after a line holding
    the head."""
    seen = False
    with open(os.path.join(SOURCE_DIR, file)) as source:
        for number, line in enumerate(source, 1):
            if head in line:
                seen = True
            elif seen and check_text in line:
                return number
    return None


def outermost_frame(program_file, digits):
    """(function, file:line) of a place's outermost frame: the function's
    name with its namespace (but no anonymous one) and without parameters."""
    frames = subprocess.run(
        [environment("QV_ADDR2LINE"), "-f", "-i", "-e", program_file, "0x" + digits],
        capture_output=True,
        text=True,
        check=True,
    )
    name, where = frames.stdout.rstrip("\n").split("\n")[-2:]
    name = subprocess.run(["c++filt"], input=name, capture_output=True, text=True).stdout.strip()
    name = name.replace("(anonymous namespace)::", "").split("(")[0]
    return name, (where.split() or [""])[0]


@case
def places(program):
    failures = []
    place_of_check, check_of_place = {}, {}
    for row in STOPS.strip().split("\n"):
        name, keys, status, file, function, head, check_text = (f.strip() for f in row.split("|"))
        keys = keys.replace(r"\n", "\n").encode("ascii")
        result = subprocess.run(program.command, input=keys, capture_output=True, timeout=TIMEOUT)
        output = result.stdout.decode("ascii", "replace").replace("\r", "")
        report = re.search(report_pattern(status), output)
        if result.returncode != int(status) or not report:
            failures.append(
                f"{name}: exit status {result.returncode}, output: " f"{output.splitlines()[-4:]}"
            )
            continue
        digits = report.group(1)
        line = check_line(file, head, check_text)
        got_function, got_where = outermost_frame(
            os.environ.get("QV_DEBUG_FILE", program.file), digits
        )
        print(
            f"{name}: {report.group(0)} -> {got_function} {got_where} "
            f"(expected {function} {file}:{line})"
        )
        if got_function != function:
            failures.append(f"{name}: outermost frame is {got_function}, not {function}")
        if not got_where.endswith(f"/{file}:{line}"):
            failures.append(f"{name}: place is {got_where}, not the check at {file}:{line}")
        # One check, one place; another check, another place.
        key = f"{file}:{line}"
        if place_of_check.get(key, digits) != digits:
            failures.append(
                f"{name}: the check at {key} named both {digits} and " f"{place_of_check[key]}"
            )
        if check_of_place.get(digits, key) != key:
            failures.append(f"{name}: place {digits} names both {key} and {check_of_place[digits]}")
        place_of_check[key], check_of_place[digits] = digits, key
    check(not failures, f"{len(failures)} stop place(s) wrong:\n" + "\n".join(failures))
    return "every stop names the place of its own check"


if __name__ == "__main__":
    sys.exit(main())

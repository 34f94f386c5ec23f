#!/usr/bin/env python3
"""The place in a stop report is the failed check's own call.

Runs the program on pipes into each kind of stop and resolves the 8 digits
of its report with llvm-addr2line and with the target's own GNU addr2line,
both with -f -i. Past the frames of the check itself, where it is inlined,
the innermost frame of each is the source line that calls the check. llvm-addr2line names the function of the check in that frame;
GNU addr2line names, from the symbol table, the function that holds the
code: the check's own, or the one it was inlined into (never a label).

Usage: stop_places.py ADDR2LINE LLVM_ADDR2LINE PROGRAM [RUNNER...]
RUNNER (an emulator such as qemu or Wine) goes before the program.
"""
import re
import subprocess
import sys

# Input, exit status, the function that holds the check, the check, and
# what the check's line calls.
STOPS = (
    (b"4\nabc\n", 106, "read_number", "check_io", "check_io()"),
    (b"4\n32434\n12\n2000\n", 201, "day_number", "check_range16", "check_range16("),
    (b"4\n", 100, "edit_line", "run_time_stop", "run_time_stop(ERROR_END_OF_INPUT)"),
)

REPORT = re.compile(rb"Runtime error (\d+) at \$([0-9A-F]{8})\r\n  \$\2\r\n\r\n$")


def stop_place(command, stdin, status):
    result = subprocess.run(command, input=stdin, capture_output=True, timeout=120)
    report = REPORT.search(result.stdout)
    if result.returncode != status or report is None or int(report.group(1)) != status:
        raise AssertionError("status %d, output ends %r" % (result.returncode, result.stdout[-80:]))
    return report.group(2).decode()


def frames(addr2line, program, place):
    """(function, file:line) of each frame addr2line gives, innermost first."""
    found = subprocess.run([addr2line, "-f", "-i", "-e", program, "0x" + place],
                           capture_output=True, text=True, check=True)
    lines = found.stdout.splitlines()
    if len(lines) < 2 or len(lines) % 2:
        raise AssertionError("%s gave %r" % (addr2line, found.stdout))
    return list(zip(lines[0::2], lines[1::2]))


def source_line(location):
    """The text of a file:line, or "" where it names no line of a file."""
    path, _, line = location.rpartition(":")
    line = line.split(" ")[0]  # "55 (discriminator 1)"
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()[int(line) - 1].strip()
    except (OSError, ValueError, IndexError):
        return ""


def past_the_check(found, check):
    """The frames from the first that is not the check's own body on."""
    rest = [frame for frame in found if check not in frame[0]]
    return rest or found[-1:]


def check_stop(tools, program, runner, stdin, status, function, check, call):
    gnu, llvm = tools
    place = stop_place(runner + [program], stdin, status)
    problems = []
    inline_chain = past_the_check(frames(llvm, program, place), check)
    holder = past_the_check(frames(gnu, program, place), check)
    for tool, found in ((llvm, inline_chain), (gnu, holder)):
        name, location = found[0]
        print("stop %d at $%s, %s: %s %s: %s"
              % (status, place, tool, name, location, source_line(location)))
        if call not in source_line(location):
            problems.append("%s: the line is not the %s" % (tool, call))
    if function not in inline_chain[0][0]:
        problems.append("%s: the function is not %s" % (llvm, function))
    real_function = inline_chain[-1][0]
    if function not in holder[0][0] and holder[0][0] != real_function:
        problems.append("%s: names %s, not %s nor %s" % (gnu, holder[0][0], function, real_function))
    for problem in problems:
        print("  FAILED:", problem)
    return not problems


def main():
    tools, program, runner = sys.argv[1:3], sys.argv[3], sys.argv[4:]
    results = [check_stop(tools, program, runner, *stop) for stop in STOPS]
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The coverage build's counts, around the suite (the fixture qv_coverage):

    coverage_counts.py reset BUILD
        deletes the counts (.gcda) of earlier runs under BUILD, and fails
        if one is left;
    coverage_counts.py report GCOVR SOURCE BUILD REPORT
        writes gcovr's report of the program's own sources, lines and
        branches, into REPORT (index.html and summary.txt, which it
        prints), and fails unless it names every source of the program the
        build compiled, each with lines run: a report that has lost the
        counts of a source (its path not the one the counts name, say) is
        no report.

No figure is a condition of passing.
"""
import glob
import os
import re
import subprocess
import sys

FOLDERS = ("console", "platform", "terminal", "calendar", "dialogue")


def reset(build):
    for counts in glob.glob(os.path.join(build, "**", "*.gcda"), recursive=True):
        os.remove(counts)
    left = glob.glob(os.path.join(build, "**", "*.gcda"), recursive=True)
    if left:
        raise SystemExit(f"counts left after the reset: {left}")
    print(f"reset: no counts under {build}")


def compiled_sources(source, build):
    """The program's sources the build compiled, by the notes (.gcno) of
    each: FOLDER/CMakeFiles/TARGET.dir/FILE.gcno for FOLDER/FILE."""
    found = set()
    for notes in glob.glob(os.path.join(build, "**", "*.gcno"), recursive=True):
        folder, _, rest = os.path.relpath(notes, build).partition("/CMakeFiles/")
        name = os.path.join(folder, rest.split(".dir/", 1)[-1][: -len(".gcno")])
        if name.split("/")[0] in FOLDERS and os.path.exists(os.path.join(source, name)):
            found.add(name)
    return found


def report(gcovr, source, build, directory):
    os.makedirs(directory, exist_ok=True)
    summary = os.path.join(directory, "summary.txt")
    subprocess.run(
        [
            gcovr,
            "--root",
            source,
            "--object-directory",
            build,
            "--filter",
            f"{re.escape(source)}/({'|'.join(FOLDERS)})/",
            "--exclude-unreachable-branches",
            "--exclude-throw-branches",
            "--html-details",
            os.path.join(directory, "index.html"),
            "--txt",
            summary,
            "--print-summary",
        ],
        check=True,
    )
    with open(summary) as f:
        text = f.read()
    print(text)
    # A line of the summary: the file, its lines, those run, the share.
    run = {
        found.group(1): int(found.group(3))
        for found in re.finditer(r"^(\S+\.(?:cpp|h))\s+(\d+)\s+(\d+)\s+\d+%", text, re.MULTILINE)
    }
    missing = sorted(name for name in compiled_sources(source, build) if run.get(name, 0) == 0)
    if missing or not os.path.exists(os.path.join(directory, "index.html")):
        raise SystemExit(f"the report has no lines run of {missing or 'any source'}")
    print(f"report: {len(run)} sources with their counts, in {directory}")


if __name__ == "__main__":
    if sys.argv[1:2] == ["reset"] and len(sys.argv) == 3:
        reset(sys.argv[2])
    elif sys.argv[1:2] == ["report"] and len(sys.argv) == 6:
        report(*sys.argv[2:])
    else:
        raise SystemExit(__doc__)

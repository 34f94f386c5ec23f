#!/usr/bin/env python3
"""The Linux program file itself. (Command line: tests/harness.py.)"""
import os
import re
import subprocess
import sys

from harness import case, check, environment, main


@case
def needed_libraries(program):
    """The program loads no shared library but the C library: the NEEDED
    entries of its dynamic section, as readelf -d lists them, name
    libc.so.N and nothing else but the C library's own loader, the
    program's interpreter, which every dynamic program loads anyway (on
    64-bit ARM the stack protector's guard, __stack_chk_guard, is the
    loader's). A static program, with no dynamic section and so no NEEDED
    entry, passes. readelf reads ELF files of every
    architecture, so cross builds check their programs the same way; the
    toolchain's comes as QV_READELF."""
    readelf = environment("QV_READELF")
    # readelf's headings as the C locale writes them, whatever the user's.
    english = {**os.environ, "LC_ALL": "C"}
    header = subprocess.run(
        [readelf, "-h", program.file], capture_output=True, text=True, env=english
    )
    check(header.returncode == 0, f"{program.file} is not an ELF file: {header.stderr.strip()}")
    dynamic = subprocess.run(
        [readelf, "-d", program.file], capture_output=True, text=True, check=True, env=english
    ).stdout
    needed = re.findall(r"\(NEEDED\).*\[(.*)\]$", dynamic, re.MULTILINE)
    segments = subprocess.run(
        [readelf, "-l", program.file], capture_output=True, text=True, check=True, env=english
    ).stdout
    interpreter = re.search(r"Requesting program interpreter: (?:.*/)?([^/\]]+)\]", segments)
    loader = interpreter.group(1) if interpreter else None
    others = [
        name for name in needed if not re.fullmatch(r"libc\.so\.[0-9.]+", name) and name != loader
    ]
    check(
        not others,
        f"{program.file} needs libraries besides the C library: {' '.join(others)}"
        f"\nreadelf -d lists:\n"
        + "\n".join(line for line in dynamic.split("\n") if "(NEEDED)" in line),
    )
    return f"needs {' '.join(needed) or 'no shared library'}"


if __name__ == "__main__":
    sys.exit(main())

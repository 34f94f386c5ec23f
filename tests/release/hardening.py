#!/usr/bin/env python3
"""The protections of the program, read off the file itself: one case,

    hardening.py hardening PROGRAM

PROGRAM is the program as it was built, or as it ships (stripped). Its
debug information is QV_DEBUG: a debug file, the folder holding
.build-id/xx/rest.debug, or, when QV_DEBUG is not set, the program itself.
QV_OBJDUMP is the toolchain's objdump (it disassembles the program's own
machine code), QV_NM its nm (it finds main in the debug information),
QV_READELF a readelf that reads ELF files of any architecture; each the
host's of that name when not set.

For an ELF program: a position-independent executable; RELRO and
BIND_NOW (program header and dynamic section); a stack that cannot be
executed; every unit of our own sources compiled with the stack protector,
stack-clash probes and the branch-target marks of its processor (as the
compiler recorded its flags in the debug information); and on x86 and
64-bit ARM the entry of main a landing pad (endbr, or paciasp / bti).

The CET (x86) and BTI (64-bit ARM) property notes are read and shown, but
not required: the linker writes them only when every object linked in is
marked, and the C start files of the C library (crt1.o and its kin) are
not, on Debian 12.

For a PE program: DllCharacteristics with DYNAMIC_BASE and NX_COMPAT, and
HIGH_ENTROPY_VA on 64 bit; base relocations kept; no time stamp; our units
built with the stack protector and, on x86, -fcf-protection; the
protector's run time linked in, not needed from a DLL.

Prints one line per check; the case fails when any does.
"""

import os
import pathlib
import re
import subprocess
import sys
from types import SimpleNamespace

from harness import Failure, case, main

# A unit of our own sources, whatever prefix its path was given (ours,
# /usr/src/quorbistelmaventuro, or a distribution's own map): one of the
# program's folders, then a C++ file.
OUR_UNIT = re.compile(
    r"(?:^|/)((?:console|platform|terminal|calendar|dialogue)/(?:[^/]+/)*[^/]+\.cpp)$"
)


# The tools' output is read as the C locale writes it, and times in UTC.
TOOL_ENVIRONMENT = {**os.environ, "LC_ALL": "C", "TZ": "UTC"}


def run(*command):
    # readelf warns of a debug file's empty interpreter segment: only its
    # standard output is read.
    return subprocess.run(
        command,
        check=True,
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
        env=TOOL_ENVIRONMENT,
    ).stdout


class Table:
    def __init__(self, program):
        self.program = program
        self.failures = 0
        print(f"hardening of {program}")

    def row(self, name, found, ok, required=True):
        verdict = "PASS" if ok else ("FAIL" if required else "absent, not required")
        if required and not ok:
            self.failures += 1
        print(f"  {name:<34} {found:<44} {verdict}")


def is_pe(path):
    with open(path, "rb") as file:
        return file.read(2) == b"MZ"


def debug_file_of(program, debug, readelf):
    debug = pathlib.Path(debug)
    if debug.is_file():
        return debug
    notes = run(readelf, "-n", str(program))
    match = re.search(r"Build ID: ([0-9a-f]{2})([0-9a-f]+)", notes)
    if not match:
        raise Failure(f"{program} has no build-id")
    return debug / ".build-id" / match.group(1) / f"{match.group(2)}.debug"


def attribute_value(line):
    """The value of a DW_AT_ line of objdump's or readelf's dump."""
    return re.sub(r"^.*?DW_AT_\w+\s*:\s*(\(indirect[^)]*\):\s*)?", "", line).strip()


def our_producers(debug_info):
    """The compiler's recorded flags of each unit of our own sources."""
    producers = []
    producer = None
    for line in debug_info.splitlines():
        if "DW_TAG_compile_unit" in line:
            producer = None
        elif "DW_AT_producer" in line:
            producer = attribute_value(line)
        elif "DW_AT_name" in line and producer is not None:
            name = attribute_value(line)
            ours = OUR_UNIT.search(name)
            if ours:
                producers.append((ours.group(1), producer))
            producer = None
    return producers


def check_units(table, producers, flags):
    """Each flag (a regular expression) in the recorded flags of every unit of ours."""
    if not producers:
        table.row("units of our sources", "none found in the debug information", False)
        return
    for name, pattern in flags:
        missing = [unit for unit, producer in producers if not re.search(pattern, producer)]
        found = f"all {len(producers)} units" if not missing else "missing in " + ", ".join(missing)
        table.row(name, found, not missing)


def main_address(nm, debug):
    # 32-bit Windows names C symbols with a leading underscore.
    for line in run(nm, str(debug)).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "Tt" and fields[2] in ("main", "_main"):
            return int(fields[0], 16)
    return None


def first_instruction(objdump, program, address):
    text = run(
        objdump,
        "-d",
        f"--start-address={address:#x}",
        f"--stop-address={address + 8:#x}",
        str(program),
    )
    for line in text.splitlines():
        match = re.match(r"\s*[0-9a-f]+:\s+(?:[0-9a-f]{2,8} )+\s*(.*)", line)
        if match:
            return match.group(1).strip()
    return "(nothing)"


def check_landing_pad(table, tools, program, debug, pads):
    address = main_address(tools.nm, debug)
    if address is None:
        table.row("main begins with a landing pad", "no main in the symbols", False)
        return
    instruction = first_instruction(tools.objdump, program, address)
    table.row(
        "main begins with a landing pad",
        instruction,
        any(instruction.startswith(pad) for pad in pads),
    )


def check_elf(table, program, debug, tools):
    readelf = tools.readelf
    header = run(readelf, "-hW", str(program))
    machine = re.search(r"Machine:\s+(.*)", header).group(1)
    segments = run(readelf, "-lW", str(program))
    dynamic = run(readelf, "-dW", str(program))
    notes = run(readelf, "-nW", str(program))
    x86 = "X86-64" in machine or "80386" in machine
    arm64 = "AArch64" in machine

    kind = re.search(r"Type:\s+(\S+)", header).group(1)
    table.row(
        "position-independent (ET_DYN, PIE)",
        kind + (" PIE" if "PIE" in dynamic else ""),
        kind == "DYN" and "PIE" in dynamic,
    )
    table.row(
        "RELRO (PT_GNU_RELRO)",
        "present" if "GNU_RELRO" in segments else "absent",
        "GNU_RELRO" in segments,
    )
    now = re.search(r"\(FLAGS\).*BIND_NOW", dynamic) or re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic)
    table.row("BIND_NOW (DT_FLAGS, DT_FLAGS_1)", "present" if now else "absent", bool(now))
    stack = re.search(r"GNU_STACK(?:\s+\S+){5}\s+(\S+)", segments)
    flags = stack.group(1) if stack else "no GNU_STACK"
    table.row("stack not executable (GNU_STACK)", flags, stack is not None and "E" not in flags)

    # Not following debug links: the debug file's own build-id would lead
    # readelf to the same file again, installed under /usr/lib/debug.
    producers = our_producers(run(readelf, "--debug-dump=info,no-follow-links", str(debug)))
    wanted = [
        ("stack protector (our units)", r"-fstack-protector-strong\b"),
        ("stack-clash probes (our units)", r"-fstack-clash-protection\b"),
    ]
    if x86:
        wanted.append(("-fcf-protection (our units)", r"-fcf-protection(=full)?\b"))
    if arm64:
        wanted.append(("-mbranch-protection (our units)", r"-mbranch-protection=standard\b"))
    check_units(table, producers, wanted)

    if x86:
        check_landing_pad(table, tools, program, debug, ("endbr64", "endbr32"))
        cet = re.search(r"x86 feature: (.*)", notes)
        table.row(
            "CET note (IBT, SHSTK)",
            cet.group(1) if cet else "absent: crt1.o is not marked",
            cet is not None and "IBT" in cet.group(1),
            required=False,
        )
    if arm64:
        check_landing_pad(table, tools, program, debug, ("paciasp", "bti"))
        bti = re.search(r"AArch64 feature: (.*)", notes)
        table.row(
            "BTI note",
            bti.group(1) if bti else "absent: crt1.o is not marked",
            bti is not None and "BTI" in bti.group(1),
            required=False,
        )


# DllCharacteristics and file header bits.
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
RELOCS_STRIPPED = 0x0001


def check_pe(table, program, debug, tools):
    objdump = tools.objdump
    headers = run(objdump, "-p", str(program))
    characteristics = int(
        re.search(r"^DllCharacteristics\s+([0-9a-f]+)", headers, re.M).group(1), 16
    )
    wide = "PE32+" in headers
    file_flags = int(re.search(r"^Characteristics\s+0x([0-9a-f]+)", headers, re.M).group(1), 16)
    table.row("DllCharacteristics", f"{characteristics:#06x}", True)
    table.row(
        "DYNAMIC_BASE (ASLR)",
        "set" if characteristics & DYNAMIC_BASE else "not set",
        bool(characteristics & DYNAMIC_BASE),
    )
    table.row(
        "NX_COMPAT (DEP)",
        "set" if characteristics & NX_COMPAT else "not set",
        bool(characteristics & NX_COMPAT),
    )
    if wide:
        table.row(
            "HIGH_ENTROPY_VA (64-bit ASLR)",
            "set" if characteristics & HIGH_ENTROPY_VA else "not set",
            bool(characteristics & HIGH_ENTROPY_VA),
        )
    relocations = re.search(r"Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation Directory", headers)
    size = int(relocations.group(1), 16) if relocations else 0
    table.row(
        "base relocations kept", f"{size} bytes", size > 0 and not file_flags & RELOCS_STRIPPED
    )
    stamp = re.search(r"^Time/Date\s+(.*)$", headers, re.M).group(1)
    table.row("no time stamp", stamp, "1970" in stamp)
    dlls = re.findall(r"DLL Name: (\S+)", headers)
    table.row(
        "protector's run time linked in",
        " ".join(dlls),
        not any(re.match(r"lib(ssp|gcc|stdc)", dll, re.I) for dll in dlls),
    )

    producers = our_producers(run(objdump, "--dwarf=info,no-follow-links", str(debug)))
    check_units(
        table,
        producers,
        [
            ("stack protector (our units)", r"-fstack-protector-strong\b"),
            ("-fcf-protection (our units)", r"-fcf-protection(=full)?\b"),
        ],
    )
    check_landing_pad(table, tools, program, debug, ("endbr64", "endbr32"))


@case
def hardening(program):
    program = pathlib.Path(program.file)
    tools = SimpleNamespace(
        objdump=os.environ.get("QV_OBJDUMP", "objdump"),
        nm=os.environ.get("QV_NM", "nm"),
        readelf=os.environ.get("QV_READELF", "readelf"),
    )
    debug = pathlib.Path(os.environ.get("QV_DEBUG") or program)
    table = Table(program)
    if is_pe(program):
        check_pe(table, program, debug, tools)
    else:
        check_elf(table, program, debug_file_of(program, debug, tools.readelf), tools)
    if table.failures:
        raise Failure(f"{table.failures} protection(s) missing")
    return "every protection in place"


if __name__ == "__main__":
    sys.exit(main())

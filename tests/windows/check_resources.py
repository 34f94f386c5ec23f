#!/usr/bin/env python3
"""Reads the version record and the icon back from the built .exe.

The resources are taken out with wrestool (icoutils) and decoded here; the
image's layout is read with the toolchain's objdump. Prints what it found
and fails on any difference from what the program must carry. (Command
line: tests/harness.py.)
"""

import os
import re
import struct
import subprocess
import sys

import harness

VERSION = (1, 0, 1, 0)
STRING_TABLE = "041004E4"  # Italian, Windows-1252
TRANSLATION = [(0x0410, 1252)]
NAME = "Quorbistelmaventuro."
ICON_SIZES = [16, 32, 48]
# The toolchain's objdump, 64-bit mingw-w64's unless QV_OBJDUMP names another.
OBJDUMP = os.environ.get("QV_OBJDUMP", "x86_64-w64-mingw32-objdump")
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"}

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def resource(program, kind, raw):
    command = ["wrestool", "-x", f"--type={kind}", program]
    if raw:
        command.insert(2, "--raw")
    return subprocess.run(command, check=True, capture_output=True).stdout


def align4(offset):
    return (offset + 3) & ~3


def parse_node(data, offset):
    """One node of a version record: (key, value bytes, is_text, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start : value_start + value_size]
    children = []
    child = align4(value_start + value_size)
    while child < end:
        node, child_end = parse_node(data, child)
        children.append(node)
        child = align4(child_end)
    return (key, value, kind == 1, children), end


def text_of(value):
    return value.decode("utf-16-le").rstrip("\0")


def check_version(program):
    data = resource(program, 16, raw=True)
    (key, fixed, _, children), _ = parse_node(data, 0)
    check(key == "VS_VERSION_INFO", f"version record found ({key!r})")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    check(signature == 0xFEEF04BD, "fixed file information present")

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    check(numbers(file_ms, file_ls) == VERSION, f"file version {numbers(file_ms, file_ls)}")
    check(
        numbers(product_ms, product_ls) == VERSION,
        f"product version {numbers(product_ms, product_ls)}",
    )

    blocks = {child[0]: child for child in children}
    tables = blocks.get("StringFileInfo", ("", b"", False, []))[3]
    keys = [table[0] for table in tables]
    check(keys == [STRING_TABLE], f"string table {keys}")
    strings = {}
    for table in tables:
        for name, value, _, _ in table[3]:
            strings[name] = text_of(value)
    for name in ("ProductName", "FileDescription"):
        check(strings.get(name) == NAME, f"{name} {strings.get(name)!r}")
    dotted = ".".join(str(n) for n in VERSION)
    for name in ("FileVersion", "ProductVersion"):
        check(strings.get(name) == dotted, f"{name} string {strings.get(name)!r}")

    variables = blocks.get("VarFileInfo", ("", b"", False, []))[3]
    translation = []
    for name, value, _, _ in variables:
        if name == "Translation":
            translation = [
                struct.unpack_from("<HH", value, i) for i in range(0, len(value) - 3, 4)
            ]
    check(translation == TRANSLATION, f"translation {[(hex(l), c) for l, c in translation]}")


def check_icon(program):
    data = resource(program, 14, raw=False)  # rebuilt as an .ico file
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(reserved == 0 and kind == 1, "the icon is an icon file")
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i
        )
        width = width or 256
        sizes.append(width)
        header_size, dib_width, dib_height, _, dib_bits = struct.unpack_from(
            "<IiiHH", data, offset
        )
        check(
            header_size == 40 and dib_width == width and dib_height == 2 * height,
            f"{width} px image decodes",
        )
        pixels = data[offset + 40 : offset + 40 + width * height * 4]
        drawn = sum(1 for a in pixels[3::4] if a > 0)
        check(
            dib_bits == 32 and drawn > width * height // 2,
            f"{width} px image is drawn ({drawn} of {width * height} pixels)",
        )
    check(sorted(sizes) == ICON_SIZES, f"icon sizes {sorted(sizes)}")


def check_image(program):
    headers = subprocess.run(
        [OBJDUMP, "-p", program], check=True, capture_output=True, text=True
    ).stdout
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)
    check(base < 1 << 32, f"image base {base:#x} below 4 GiB")
    characteristics = int(
        re.search(r"^DllCharacteristics\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16
    )
    check(characteristics & 0x0040 == 0, "the loader does not move the image")
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    check(dlls <= SYSTEM_DLLS, f"statically linked: imports only {sorted(dlls)}")


@harness.case
def resources(program):
    check_version(program.file)
    check_icon(program.file)
    check_image(program.file)
    harness.check(not failures, f"{len(failures)} check(s) failed: {'; '.join(failures)}")


if __name__ == "__main__":
    sys.exit(harness.main())

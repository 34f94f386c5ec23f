#!/usr/bin/env python3
"""Reads the version record, the manifest and the icon back from the
built .exe.

The resources are taken out with wrestool (icoutils) and decoded here; the
image's layout is read with the toolchain's objdump. The copyright and
company the version record must name are those of the copyright line of
the licence (QV_LICENSE names the file). Prints what it found and fails
on any difference from what the program must carry. (Command line:
tests/harness.py.)
"""

import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import harness
from licence import copyright_line

VERSION = (1, 0, 1, 0)
STRING_TABLE = "041004E4"  # Italian, Windows-1252
TRANSLATION = [(0x0410, 1252)]
NAME = "Quorbistelmaventuro."
ICON_SIZES = [16, 32, 48]
# The toolchain's objdump, 64-bit mingw-w64's unless QV_OBJDUMP names another.
OBJDUMP = os.environ.get("QV_OBJDUMP", "x86_64-w64-mingw32-objdump")
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"}
# The manifest's namespaces, and the versions of Windows it names.
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
TRUST = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}

failures = []


def record(condition, what):
    """One finding, printed and kept: the case fails at its end, once every
    finding is out, if one did not hold."""
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def resource(program, kind, raw, name=None):
    command = ["wrestool", "-x", f"--type={kind}", program]
    if raw:
        command.insert(2, "--raw")
    if name is not None:
        command.insert(2, f"--name={name}")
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
    record(key == "VS_VERSION_INFO", f"version record found ({key!r})")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    record(signature == 0xFEEF04BD, "fixed file information present")

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    record(numbers(file_ms, file_ls) == VERSION, f"file version {numbers(file_ms, file_ls)}")
    record(
        numbers(product_ms, product_ls) == VERSION,
        f"product version {numbers(product_ms, product_ls)}",
    )

    blocks = {child[0]: child for child in children}
    tables = blocks.get("StringFileInfo", ("", b"", False, []))[3]
    keys = [table[0] for table in tables]
    record(keys == [STRING_TABLE], f"string table {keys}")
    strings = {}
    for table in tables:
        for name, value, _, _ in table[3]:
            strings[name] = text_of(value)
    for name in ("ProductName", "FileDescription"):
        record(strings.get(name) == NAME, f"{name} {strings.get(name)!r}")
    dotted = ".".join(str(n) for n in VERSION)
    for name in ("FileVersion", "ProductVersion"):
        record(strings.get(name) == dotted, f"{name} string {strings.get(name)!r}")
    copyright, holder = copyright_line()
    record(
        strings.get("LegalCopyright") == copyright,
        f"LegalCopyright {strings.get('LegalCopyright')!r}",
    )
    record(strings.get("CompanyName") == holder, f"CompanyName {strings.get('CompanyName')!r}")

    variables = blocks.get("VarFileInfo", ("", b"", False, []))[3]
    translation = []
    for name, value, _, _ in variables:
        if name == "Translation":
            translation = [struct.unpack_from("<HH", value, i) for i in range(0, len(value) - 3, 4)]
    record(translation == TRANSLATION, f"translation {[(hex(l), c) for l, c in translation]}")


def check_manifest(program):
    """The manifest Windows reads before the program starts (resource 1 of
    type 24): the rights of whoever starts it, the versions of Windows it
    is made for, and nothing else, above all no setting of the console or
    its code page (windowsSettings)."""
    text = resource(program, 24, raw=True, name=1)
    root = ElementTree.fromstring(text)
    record(root.tag == ASSEMBLY + "assembly", f"manifest root {root.tag}")
    identity = root.find(ASSEMBLY + "assemblyIdentity")
    version = identity.get("version") if identity is not None else None
    record(version == ".".join(str(n) for n in VERSION), f"manifest version {version}")
    level = root.find(
        f"{TRUST}trustInfo/{TRUST}security/{TRUST}requestedPrivileges/"
        f"{TRUST}requestedExecutionLevel"
    )
    rights = (level.get("level"), level.get("uiAccess")) if level is not None else None
    record(rights == ("asInvoker", "false"), f"execution level {rights}")
    systems = {os_.get("Id") for os_ in root.iter(COMPATIBILITY + "supportedOS")}
    record(systems == SUPPORTED_OS, f"supported systems {sorted(systems)}")
    elements = sorted({element.tag.split("}")[-1] for element in root.iter()})
    expected = sorted(
        {
            "assembly",
            "assemblyIdentity",
            "trustInfo",
            "security",
            "requestedPrivileges",
            "requestedExecutionLevel",
            "compatibility",
            "application",
            "supportedOS",
        }
    )
    record(elements == expected, f"manifest elements {elements}")


def check_icon(program):
    data = resource(program, 14, raw=False)  # rebuilt as an .ico file
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    record(reserved == 0 and kind == 1, "the icon is an icon file")
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i
        )
        width = width or 256
        sizes.append(width)
        header_size, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", data, offset)
        record(
            header_size == 40 and dib_width == width and dib_height == 2 * height,
            f"{width} px image decodes",
        )
        pixels = data[offset + 40 : offset + 40 + width * height * 4]
        drawn = sum(1 for a in pixels[3::4] if a > 0)
        record(
            dib_bits == 32 and drawn > width * height // 2,
            f"{width} px image is drawn ({drawn} of {width * height} pixels)",
        )
    record(sorted(sizes) == ICON_SIZES, f"icon sizes {sorted(sizes)}")


def check_image(program):
    headers = subprocess.run(
        [OBJDUMP, "-p", program], check=True, capture_output=True, text=True
    ).stdout
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)
    record(base < 1 << 32, f"image base {base:#x} below 4 GiB")
    characteristics = int(
        re.search(r"^DllCharacteristics\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16
    )
    # Randomised (DYNAMIC_BASE): the stop report's place is computed from
    # the image's actual base (tests/release/hardening.py checks the rest).
    record(characteristics & 0x0040 != 0, "the loader may move the image")
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    record(dlls <= SYSTEM_DLLS, f"statically linked: imports only {sorted(dlls)}")


@harness.case
def resources(program):
    check_version(program.file)
    check_manifest(program.file)
    check_icon(program.file)
    check_image(program.file)
    harness.check(not failures, f"{len(failures)} record(s) failed: {'; '.join(failures)}")


if __name__ == "__main__":
    sys.exit(harness.main())

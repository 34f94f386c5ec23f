#!/usr/bin/env python3
"""The version and the date the build writes into what it makes: one case,

    version.py version PROGRAM

The build takes them from project() in CMakeLists.txt and the newest
heading of CHANGELOG.md (cmake/version.cmake, which stops the configure
when the two disagree), and CTest gives them here as QV_VERSION and
QV_RELEASE_DATE. PROGRAM is the program built: its banner, compiled in,
is read off the file, and for a Windows .exe its version record too.
QV_MANUAL_PAGE is the manual page the build wrote, whose heading names
the version and the date.

Prints one line per place; the case fails when any disagrees.
"""

import os
import pathlib
import re
import struct
import sys

from harness import Failure, case, environment, main


def banner_version(data):
    """The version in the banner's title, as the program's bytes hold it."""
    match = re.search(rb"QUORBISTELMAVENTURO v\. ([0-9][0-9.]*[0-9])", data)
    return match.group(1).decode() if match else None


def version_record(data):
    """The file and product versions of a PE's VS_FIXEDFILEINFO, and its
    FileVersion and ProductVersion strings."""
    signature = data.find(struct.pack("<I", 0xFEEF04BD))
    if signature < 0:
        return {}
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, signature + 8)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    record = {
        "PE FILEVERSION": dotted(file_ms, file_ls),
        "PE PRODUCTVERSION": dotted(product_ms, product_ls),
    }
    for key in ("FileVersion", "ProductVersion"):
        # A String node: its key in UTF-16, padded to 4 bytes, then its value.
        match = re.search(
            re.escape(key.encode("utf-16-le")) + rb"\x00\x00(?:\x00\x00)?((?:[0-9.]\x00)+)", data
        )
        record[f'PE "{key}" string'] = match.group(1).decode("utf-16-le") if match else None
    return record


@case
def version(program):
    expected_version = environment("QV_VERSION")
    expected_date = environment("QV_RELEASE_DATE")
    data = pathlib.Path(program.file).read_bytes()
    manual = pathlib.Path(environment("QV_MANUAL_PAGE")).read_text(encoding="ascii")
    heading = re.search(r'^\.TH \S+ 1 (\S+) "quorbistelmaventuro ([^"]*)"', manual, re.M)
    title = re.search(r'^\.B "QUORBISTELMAVENTURO v\. ([^"]*)"', manual, re.M)
    places = [
        (f"banner in {os.path.basename(program.file)}", banner_version(data), expected_version),
        ("manual page, .TH version", heading and heading.group(2), expected_version),
        ("manual page, .TH date", heading and heading.group(1), expected_date),
        ("manual page, the banner's title", title and title.group(1), expected_version),
    ]
    if data[:2] == b"MZ":
        record = version_record(data)
        if not record:
            places.append(("PE version record", None, "a VS_FIXEDFILEINFO"))
        places += [(place, found, expected_version + ".0") for place, found in record.items()]

    print(f"version {expected_version} of {expected_date}, as the build gives them")
    wrong = 0
    for place, found, expected in places:
        ok = found == expected
        wrong += not ok
        print(f"  {place:<36} {str(found):<14} {'PASS' if ok else 'FAIL, not ' + expected}")
    if wrong:
        raise Failure(f"{wrong} place(s) disagree with {expected_version} of {expected_date}")
    return f"every place names {expected_version} of {expected_date}"


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Every place that names the program's version names the one CMake defines.

    version.py VERSION SOURCE_DIR PROGRAM CPACK_CONFIG

VERSION is project()'s in CMakeLists.txt; PROGRAM the program as it ships
(whose banner, compiled in, is read off the file; and for a Windows .exe
its version record); CPACK_CONFIG the build's CPackConfig.cmake, whose
package names carry the version. The other places are files of the tree:
the banner's fixture, the manual page, the newest entry of CHANGELOG.md,
web/package.json and its lockfile.

Prints one line per place and exits with 1 when any disagrees.
"""

import json
import pathlib
import re
import struct
import sys

failures = 0


def check(place, found, expected):
    global failures
    ok = found == expected
    if not ok:
        failures += 1
    print(f"  {place:<44} {str(found):<22} {'PASS' if ok else 'FAIL, not ' + str(expected)}")


def first(pattern, text, group=1):
    match = re.search(pattern, text, re.M)
    return match.group(group) if match else None


def banner_version(data):
    """The version in the banner's title, as the program's bytes hold it."""
    match = re.search(rb"QUORBISTELMAVENTURO v\. ([0-9][0-9.]*[0-9])", data)
    return match.group(1).decode() if match else None


def version_record(data):
    """The file and product versions of a PE's VS_FIXEDFILEINFO, and its
    FileVersion and ProductVersion strings."""
    signature = data.find(struct.pack("<I", 0xFEEF04BD))
    if signature < 0:
        return None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, signature + 8)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for key in ("FileVersion", "ProductVersion"):
        # A String node: its key in UTF-16, padded to 4 bytes, then its value.
        match = re.search(re.escape(key.encode("utf-16-le")) + rb"\x00\x00(?:\x00\x00)?((?:[0-9.]\x00)+)",
                          data)
        strings[key] = match.group(1).decode("utf-16-le") if match else None
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    version, source, program, cpack_config = sys.argv[1], pathlib.Path(sys.argv[2]), *sys.argv[3:]
    print(f"version {version}, as CMakeLists.txt defines it")

    data = pathlib.Path(program).read_bytes()
    check(f"banner in {pathlib.Path(program).name}", banner_version(data), version)
    check("banner fixture (tests/screens/banner.txt)",
          banner_version((source / "tests/screens/banner.txt").read_bytes()), version)

    manual = (source / "packaging/quorbistelmaventuro.1").read_text()
    check("manual page, .TH", first(r'^\.TH .*"quorbistelmaventuro ([0-9.]+)"', manual), version)
    check("manual page, the banner's title", first(r'^\.B "QUORBISTELMAVENTURO v\. ([0-9.]+)"', manual),
          version)
    check("CHANGELOG.md, newest release",
          first(r"^## ([0-9.]+) \(", (source / "CHANGELOG.md").read_text()), version)

    package = json.loads((source / "web/package.json").read_text())
    check("web/package.json", package.get("version"), version)
    lock = json.loads((source / "web/package-lock.json").read_text())
    check("web/package-lock.json", lock.get("version"), version)
    check("web/package-lock.json, the page's package", lock.get("packages", {}).get("", {}).get("version"),
          version)

    cpack = pathlib.Path(cpack_config).read_text()
    check("CPack's package version", first(r'^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)', cpack), version)
    for variable in ("CPACK_PACKAGE_FILE_NAME", "CPACK_ARCHIVE_PROGRAM_FILE_NAME",
                     "CPACK_ARCHIVE_DEBUG_FILE_NAME"):
        name = first(rf'^set\({variable} "([^"]*)"\)', cpack)
        check(f"{variable}", first(r"^quorbistelmaventuro-([0-9.]*[0-9])-", name or ""), version)

    if data[:2] == b"MZ":
        record = version_record(data)
        if record is None:
            check("PE version record", None, "a VS_FIXEDFILEINFO")
        else:
            file_version, product_version, strings = record
            windows_version = version + ".0"
            check("PE FILEVERSION", file_version, windows_version)
            check("PE PRODUCTVERSION", product_version, windows_version)
            check("PE \"FileVersion\" string", strings["FileVersion"], windows_version)
            check("PE \"ProductVersion\" string", strings["ProductVersion"], windows_version)

    if failures:
        print(f"{failures} place(s) disagree with {version}")
        return 1
    print(f"every place names {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

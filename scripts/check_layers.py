#!/usr/bin/env python3
"""Checks that every source includes only what its layer may see.

The program's layers, from the screens down: the dialogue sees the calendar
and the console layer; the calendar sees the console layer; the console
layer sees the platform seam; each platform implementation sees the seam
and what the terminal platforms share (terminal/); terminal/ sees the
seam's types and key codes only, never the seam's functions. The tests,
the fuzz targets and the benchmarks may include anything. Every include of
the project's own headers names the header's folder from the top of the
tree ("console/console.h"); an include without one is an error too.

    scripts/check_layers.py [FILE...]

checks the files given, or every C and C++ source git knows of, and prints
each include that breaks a rule; the exit status is 1 when one does.
"""
import re
import subprocess
import sys

SEAM_TYPES = ("platform/types.h", "platform/key_codes.h")
SEAM = SEAM_TYPES + ("platform/platform.h",)
IMPLEMENTATIONS = ("posix", "windows", "web", "memory")

# Each folder's own headers and those of the folders below it. A folder
# not named here may not include any of the project's headers.
MAY_INCLUDE = {
    "dialogue": ("dialogue/", "calendar/", "console/"),
    "calendar": ("calendar/", "console/"),
    "console": ("console/",) + SEAM,
    "platform": SEAM,
    "terminal": ("terminal/",) + SEAM_TYPES,
    "tests": None,
    "fuzz": None,
    "bench": None,
}
for implementation in IMPLEMENTATIONS:
    MAY_INCLUDE[f"platform/{implementation}"] = (f"platform/{implementation}/", "terminal/") + SEAM

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    """The layer a source belongs to: its folder, or the platform
    implementation it is part of."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0] if len(parts) > 1 else ""


def allowed(layer, header):
    if "/" not in header:
        return False  # the folder is part of every include
    if layer not in MAY_INCLUDE:
        return False
    rules = MAY_INCLUDE[layer]
    return rules is None or any(
        header == rule or (rule.endswith("/") and header.startswith(rule)) for rule in rules
    )


def wrong_includes(path, text):
    for number, line in enumerate(text.splitlines(), 1):
        found = INCLUDE.match(line)
        if found and not allowed(layer_of(path), found.group(1)):
            yield number, found.group(1)


def sources():
    listed = subprocess.run(
        ["git", "ls-files", "-z", "*.cpp", "*.h", "*.c"], check=True, capture_output=True, text=True
    ).stdout
    return [path for path in listed.split("\0") if path]


def main(paths):
    failures = 0
    for path in paths or sources():
        with open(path, encoding="utf-8") as source:
            text = source.read()
        for number, header in wrong_includes(path, text):
            layer = layer_of(path) or "the top of the tree"
            print(f'{path}:{number}: {layer} may not include "{header}"')
            failures += 1
    if failures:
        print(f"layers: {failures} include(s) across the layers' bounds")
        return 1
    print("layers: every include within its layer's bounds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

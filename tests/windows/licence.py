"""The copyright line of the licence that the Windows artefacts name: the
file QV_LICENSE names, whose one "Copyright (c) YEARS HOLDER" line is the
.exe's LegalCopyright, and its holder the company and the publisher."""
import re

import harness


def copyright_line():
    """The licence's copyright line, and its holder."""
    with open(harness.environment("QV_LICENSE"), encoding="utf-8") as licence:
        lines = [line.rstrip("\n") for line in licence if line.startswith("Copyright ")]
    found = re.fullmatch(r"Copyright \(c\) [0-9]+(?:-[0-9]+)? (.+)", lines[0]) if lines else None
    harness.check(len(lines) == 1 and found, f"the licence's copyright lines: {lines}")
    return lines[0], found.group(1)

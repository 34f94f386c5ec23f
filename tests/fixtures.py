#!/usr/bin/env python3
"""The program's texts and dialogue runs as the fixtures hold them, read
for the scripts (the C++ tests and the browser tests have a reader each of
the same grammar, tests/program_texts.h and web/tests/fixtures.mjs).

The fixtures are in the folder QV_SCREENS_DIR names (CTest sets it), or
else in build/screens, where the default build copies tests/screens with
the version written into the banner: whole screens, one row a line (banner.txt,
info_page.txt); the other texts (texts.txt); and the dialogue runs every
driver makes (runs.txt, whose head describes the grammar of both).

From the command line, for a shell script that runs the program on pipes:

    fixtures.py input RUN               the bytes a run types
    fixtures.py transcript RUN [PLACE]  the bytes it writes, the place of
                                        its stop report given (XXXXXXXX)
"""
import os
import re
import sys

SCREENS = os.environ.get("QV_SCREENS_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "screens"
)

ENTRY = re.compile(r"([a-z_0-9]+) +\|(.*)\|")
REFERENCE = re.compile(r"\{([^{}]*)\}")
KEYS = {"Enter": "\n", "Space": " "}  # and any one character, as itself


class FixtureError(ValueError):
    pass


def fixture(name):
    """The rows of a screen fixture: each row of the file ended by \\n."""
    with open(os.path.join(SCREENS, name), encoding="ascii") as f:
        text = f.read()
    if not text.endswith("\n"):
        raise FixtureError(f"{name}: the last row has no line end")
    return text[:-1].split("\n")


def entries(name):
    """The entries of a file in the grammar of texts.txt and runs.txt:
    (line number, name, value) for every line but blank ones and comments."""
    for number, line in enumerate(fixture(name), 1):
        if not line.strip(" \t") or line.startswith("#"):
            continue
        found = ENTRY.fullmatch(line)
        if not found:
            raise FixtureError(f"{name}:{number}: not a `name |value|` line: {line!r}")
        yield number, found.group(1), found.group(2)


def read_texts():
    texts = {}
    for number, name, value in entries("texts.txt"):
        if name in texts:
            raise FixtureError(f"texts.txt:{number}: a second text named {name}")
        texts[name] = value
    return texts


TEXTS = read_texts()
BANNER = fixture("banner.txt")
INFO_PAGE = fixture("info_page.txt")
SCREEN_FIXTURES = {"banner.txt": BANNER, "info_page.txt": INFO_PAGE}


def report_lines(number, place):
    """The two lines of a run-time stop's report."""
    return [
        f"{TEXTS['report_start']}{number}{TEXTS['report_place']}{place}",
        TEXTS["report_second_line"] + place,
    ]


def substituted(part, where):
    def text(found):
        if found.group(1) not in TEXTS:
            raise FixtureError(f"{where}: no text named {found.group(1)}")
        return TEXTS[found.group(1)]

    row = REFERENCE.sub(text, part)
    if "{" in row or "}" in row:
        raise FixtureError(f"{where}: a brace that names nothing in {part!r}")
    return row


class Run:
    """One dialogue run of runs.txt."""

    def __init__(self, name, where):
        self.name, self.where = name, where
        self.columns = self.rows = None
        self.lines, self.key, self.parts, self.status = [], None, [], None

    def transcript(self, place):
        """The rows the run writes, the cursor's row last, with the place
        given in its stop report."""
        rows = []
        for kind, part in self.parts:
            if kind == "fixture":
                rows += SCREEN_FIXTURES[part]
            elif kind == "report":
                rows += report_lines(self.status, place) + [""]
            else:
                rows.append(substituted(part, self.where))
        return rows

    def before_report(self):
        """The rows a stopped run writes before its report."""
        return self.transcript(place="")[:-4]

    def typed(self):
        """What the run types, as the bytes of a pipe: each line and its
        line feed, then the closing key."""
        return "".join(line + "\n" for line in self.lines) + KEYS.get(self.key, self.key or "")

    def written(self, place):
        """What the run writes on pipes: its rows, each but the cursor's
        with a CR LF."""
        rows = self.transcript(place)
        return "".join(row + "\r\n" for row in rows[:-1]) + rows[-1]


def field(run, name, value, where):
    parts = value.split("|")
    if name == "window":
        found = re.fullmatch(r"([1-9][0-9]*)x([1-9][0-9]*)", value)
        if not found or run.columns:
            raise FixtureError(f"{where}: not one window COLUMNSxROWS: {value!r}")
        run.columns, run.rows = int(found.group(1)), int(found.group(2))
    elif name == "lines":
        run.lines += parts
    elif name == "key":
        if run.key or not (value in KEYS or len(value) == 1):
            raise FixtureError(f"{where}: not one closing key: {value!r}")
        run.key = value
    elif name == "rows":
        for part in parts:
            if part.startswith("{") and part.endswith(".txt}"):
                if part[1:-1] not in SCREEN_FIXTURES:
                    raise FixtureError(f"{where}: no screen fixture {part}")
                run.parts.append(("fixture", part[1:-1]))
            elif part == "{report}":
                run.parts.append(("report", None))
            else:
                substituted(part, where)
                run.parts.append(("row", part))
    elif name == "status":
        if run.status is not None or not re.fullmatch(r"waits|[0-9]+", value):
            raise FixtureError(f"{where}: not one status: {value!r}")
        run.status = value if value == "waits" else int(value)
    else:
        raise FixtureError(f"{where}: no field {name} in a run")


def complete(run):
    if run.columns is None or run.status is None or not run.parts or not run.lines:
        raise FixtureError(
            f"{run.where}: the run {run.name} lacks its window, lines, rows or status"
        )
    waits = run.status == "waits"
    if (run.status == 0) != (run.key is not None):
        raise FixtureError(
            f"{run.where}: the run {run.name} has a closing key "
            "if and only if it ends with status 0"
        )
    if (run.parts[-2:] == [("report", None), ("row", "")]) == (waits or run.status == 0):
        raise FixtureError(
            f"{run.where}: the run {run.name} ends with a report and the "
            "cursor's empty row if and only if it stops"
        )
    return run


def read_runs():
    runs = {}
    run = None
    for number, name, value in entries("runs.txt"):
        where = f"runs.txt:{number}"
        if name == "run":
            if run:
                runs[run.name] = complete(run)
            if not re.fullmatch(r"[a-z_0-9]+", value) or value in runs:
                raise FixtureError(f"{where}: not a new run name: {value!r}")
            run = Run(value, where)
        elif run is None:
            raise FixtureError(f"{where}: a field before the first run")
        else:
            field(run, name, value, where)
    if run:
        runs[run.name] = complete(run)
    return runs


RUNS = read_runs()


def main(arguments):
    if (
        len(arguments) in (2, 3)
        and arguments[0] in ("input", "transcript")
        and arguments[1] in RUNS
    ):
        run = RUNS[arguments[1]]
        place = arguments[2] if len(arguments) == 3 else "XXXXXXXX"
        output = run.typed() if arguments[0] == "input" else run.written(place)
        sys.stdout.buffer.write(output.encode("ascii"))
        return 0
    print(
        f"usage: {sys.argv[0]} input RUN | transcript RUN [PLACE]; RUN one of {', '.join(RUNS)}",
        file=sys.stderr,
    )
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

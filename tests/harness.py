"""The one way a script test is written: a script of cases, each a function
registered with @case, run by main() from the command line

    SCRIPT --list                   the cases CTest registers, one a line
    SCRIPT CASE PROGRAM [RUNNER...] runs one case on the program file

RUNNER is the command that runs a program of the build (an emulator such
as qemu or Wine, with its arguments), or nothing. Whatever else a case
needs (a tool of the toolchain, a second program) comes in the
environment CTest gives the test. A case passes by returning, optionally
with a line that tells what it saw, and fails by raising Failure (or any
other exception); either way one outcome line is printed, and every pane
and process the case started has ended before the script does.

Beside the registry: the program's texts and dialogue runs from their
fixtures (fixtures.py), the rows of the date entry and of the answer built
from them, a run of the program in a tmux pane checked against them, and
the cases of a driver of the dialogue runs.
"""
import os
import re
import signal
import sys
import traceback

import fixtures
from tmux_pane import Failure, Pane, check

# The fixtures, for every script to take from here.
BANNER = fixtures.BANNER
INFO_PAGE = fixtures.INFO_PAGE
TEXTS = fixtures.TEXTS
RUNS = fixtures.RUNS
report_lines = fixtures.report_lines

OPENING_PROMPT = TEXTS["opening_prompt"]
DAY_PROMPT = TEXTS["day_prompt"]
CLOSING_PROMPT = TEXTS["closing_prompt"]
WEEKDAYS = {
    name: TEXTS[name]
    for name in ("sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday")
}


def date_entry(day, month, year):
    """The date entry of a run, each value typed in full."""
    return ["", DAY_PROMPT + day, TEXTS["month_prompt"] + month, TEXTS["year_prompt"] + year]


def closing(weekday):
    """The result line and the closing prompt, for a weekday (its name in texts.txt)."""
    return [TEXTS["result_label"] + WEEKDAYS[weekday], "", CLOSING_PROMPT]


REPORT_PATTERN = (
    re.escape(TEXTS["report_start"])
    + "{number}"
    + re.escape(TEXTS["report_place"])
    + "([0-9A-F]{{8}})"
)


def report_pattern(number):
    """A regular expression of the report's first line; its group is the place."""
    return REPORT_PATTERN.format(number=number)


def window_of(transcript, columns, rows, cursor_column=None):
    """What a window of the given size shows of a transcript (one row a
    line, the cursor's row last) once long rows have wrapped and the top
    has scrolled away, and where the cursor stands: at the end of the last
    row, or at the column given."""
    # A row exactly as wide as the window wraps before its line end and
    # leaves an empty row; the transcripts here have none.
    folded = [
        row[start : start + columns]
        for row in transcript
        for start in range(0, max(len(row), 1), columns)
    ]
    shown = folded[-rows:]
    column = len(shown[-1]) if cursor_column is None else cursor_column
    return shown, (column, len(shown) - 1)


class Program:
    """The program under test: its file, and the command that runs it (the
    runner, if any, then the file)."""

    def __init__(self, file, runner=()):
        self.file = file
        self.runner = list(runner)
        self.command = [*self.runner, file]


class ProgramRun:
    """The program in a pane of the given size, once it shows its opening
    prompt."""

    def __init__(self, program, columns, rows, before=""):
        self.program = program
        self.pane = Pane(program.command, columns=columns, rows=rows, before=before)
        self.columns, self.rows = columns, rows
        # Keys typed before the program holds the terminal would be echoed
        # by the terminal driver itself. (The start of the prompt: a narrow
        # window wraps the rest.)
        self.pane.wait_for_text(OPENING_PROMPT[:15])

    def expect_screen(self, transcript, cursor_column=None):
        """Waits until the pane shows the transcript (one screen row a
        line, the cursor's row last) as the window shows it, with the
        cursor at the end of its last row, or at the column given."""
        shown, cursor = window_of(transcript, self.columns, self.rows, cursor_column)
        self.pane.expect_screen(shown, cursor)

    def expect_end(self, status, modes_given_back=True):
        """Waits for the end of the run and checks its status, and that the
        terminal's settings are the same after it as before."""
        ending = self.pane.ending()
        check(
            ending == f"exit {status}", f"the program ended with {ending}, expected exit {status}"
        )
        if modes_given_back:
            self.pane.expect_modes_given_back()

    def expect_stop(self, number, transcript, modes_given_back=True):
        """A run-time stop: the status, the terminal, and the report written
        at the cursor, right below the transcript. Gives the place the
        report names."""
        self.expect_end(number, modes_given_back)
        shown, _ = window_of(transcript + ["", "", "", ""], self.columns, self.rows)
        report_row = len(shown) - 4
        rows = self.pane.rows()
        found = re.fullmatch(report_pattern(number), rows[report_row])
        check(found, f"no report at the cursor's row: {rows[report_row]!r}")
        place = found.group(1)
        check(
            rows[report_row + 1] == report_lines(number, place)[1],
            f"second report line: {rows[report_row + 1]!r}",
        )
        self.expect_screen(transcript + report_lines(number, place) + ["", ""])
        return place


# The registry.

CASES = {}
UNLISTED = set()  # cases run by name alone (a CI step of their own), not by CTest


def case(function=None, *, listed=True, name=None):
    """Registers a case under its function's name, or the name given:
    @case, or @case(listed=False) for one that --list leaves out."""

    def register(function):
        registered = name or function.__name__
        check(registered not in CASES, f"two cases named {registered}")
        CASES[registered] = function
        if not listed:
            UNLISTED.add(registered)
        return function

    return register(function) if function else register


def cases_of_runs(drive, prefix="", runs=None):
    """A case for each dialogue run of runs.txt (or of those given), named
    prefix and the run's name, in which drive(program, run) makes the run."""
    for run in runs or RUNS.values():
        case(lambda program, run=run: drive(program, run), name=prefix + run.name)


# The closing keys of runs.txt as tmux presses them; any other is a character.
TMUX_KEYS = {"Enter": "Enter", "Space": "Space"}


def type_line_in_pane(run, line):
    run.pane.type(line + "\r")


def press_in_pane(run, key):
    if key in TMUX_KEYS:
        run.pane.keys(TMUX_KEYS[key])
    else:
        run.pane.type(key)


def run_in_pane(
    program, run, type_line=type_line_in_pane, press=press_in_pane, before="", modes_given_back=True
):
    """Makes a dialogue run in a pane of its window: types its lines (each
    with type_line), checks what the pane shows and the cursor, presses the
    closing key (with press) and checks how the program ends: its status,
    and the terminal given back unless modes_given_back is false. Gives the
    place of a stop report, or None."""
    pane_run = ProgramRun(program, run.columns, run.rows, before=before)
    for line in run.lines:
        type_line(pane_run, line)
    if run.status == "waits":
        pane_run.expect_screen(run.transcript(place=None))
        return None
    if run.status == 0:
        pane_run.expect_screen(run.transcript(place=None))
        press(pane_run, run.key)
        pane_run.expect_end(0, modes_given_back)
        return None
    return pane_run.expect_stop(run.status, run.before_report(), modes_given_back)


def environment(name):
    """A setting CTest gives the test; a case that needs one fails without it."""
    value = os.environ.get(name)
    check(value, f"the environment does not name {name}")
    return value


class OutOfTime(Failure):
    pass


def out_of_time(number, _frame):
    raise OutOfTime(f"the case ran out of time ({signal.Signals(number).name})")


def main(arguments=None):
    arguments = sys.argv[1:] if arguments is None else arguments
    if arguments == ["--list"]:
        print("\n".join(name for name in CASES if name not in UNLISTED))
        return 0
    if len(arguments) < 2 or arguments[0] not in CASES:
        print(
            f"usage: {os.path.basename(sys.argv[0])} --list | CASE PROGRAM [RUNNER...]; "
            f"CASE one of {', '.join(CASES)}",
            file=sys.stderr,
        )
        return 2
    name, file, runner = arguments[0], os.path.abspath(arguments[1]), arguments[2:]
    if runner and "/" in runner[0]:
        runner[0] = os.path.abspath(runner[0])  # panes run in directories of their own
    # A case ends by itself before CTest would kill it, and so closes its
    # panes: QV_CASE_SECONDS is CTest's timeout less a margin. A TERM (as
    # from a user's kill) ends it the same way.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(int(os.environ.get("QV_CASE_SECONDS", "0")))
    try:
        outcome = CASES[name](Program(file, runner))
    except Exception as error:  # noqa: BLE001 -- every failure is reported the same way
        if isinstance(error, Failure):
            print(f"FAIL {name}: {error}")
        else:
            print(f"FAIL {name}: {error!r}")
            traceback.print_exc(file=sys.stdout)
        for pane in Pane.opened:
            try:
                print(f"-- the screen of {pane.dir}:\n{pane.screen()}")
            except Failure:
                print(f"-- the pane of {pane.dir} has no screen left")
        return 1
    finally:
        signal.alarm(0)
        Pane.close_all()
    print(f"ok {name}" + (f": {outcome}" if outcome else ""))
    return 0

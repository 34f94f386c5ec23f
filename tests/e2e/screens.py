"""The texts of a run, as rows of the screen, for the tests of the real
program: the banner and the information page from their fixtures in
tests/screens, and the rows of the date entry and of the answer; and a
run of the program in a tmux pane, checked against them."""
import os
import re
import sys

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TESTS)
from tmux_pane import Failure, Pane, check  # noqa: E402

SCREENS = os.path.join(TESTS, "screens")

OPENING_PROMPT = "Premere 4+INVIO per proseguire, 5+INVIO per l'info."
DAY_PROMPT = "Giorno (gg): "
CLOSING_PROMPT = "Premi INVIO per uscire."


def fixture(name):
    """The rows of a screen fixture: each row of the file ended by \\n."""
    with open(os.path.join(SCREENS, name), encoding="ascii") as f:
        text = f.read()
    if not text.endswith("\n"):
        raise ValueError(f"{name}: the last row has no line end")
    return text[:-1].split("\n")


BANNER = fixture("banner.txt")
INFO_PAGE = fixture("info_page.txt")


def date_entry(day, month, year):
    """The date entry of a run, each value typed in full."""
    return ["", DAY_PROMPT + day, f"Mese (in numeri - mm): {month}", f"Anno (aaaa): {year}"]


def closing(name):
    """The result line and the closing prompt, for a weekday name."""
    return [f"Giorno della settimana: {name}", "", CLOSING_PROMPT]


def window_of(transcript, columns, rows, cursor_column=None):
    """What a window of the given size shows of a transcript (one row a
    line, the cursor's row last) once long rows have wrapped and the top
    has scrolled away, and where the cursor stands: at the end of the last
    row, or at the column given."""
    # A row exactly as wide as the window wraps before its line end and
    # leaves an empty row; the transcripts here have none.
    folded = [row[start:start + columns] for row in transcript
              for start in range(0, max(len(row), 1), columns)]
    shown = folded[-rows:]
    column = len(shown[-1]) if cursor_column is None else cursor_column
    return shown, (column, len(shown) - 1)


class ProgramRun:
    """The program in a pane of the given size, started through `prefix`
    (an emulator, or nothing), once it shows its opening prompt."""

    def __init__(self, program, columns, rows, prefix=(), before=""):
        self.program = program
        self.pane = Pane([*prefix, program], columns=columns, rows=rows, before=before)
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
        check(ending == f"exit {status}", f"the program ended with {ending}, expected exit {status}")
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
        found = re.fullmatch(rf"Runtime error {number} at \$([0-9A-F]{{8}})", rows[report_row])
        check(found, f"no report at the cursor's row: {rows[report_row]!r}")
        place = found.group(1)
        check(rows[report_row + 1] == f"  ${place}",
              f"second report line: {rows[report_row + 1]!r}")
        self.expect_screen(transcript + [f"Runtime error {number} at ${place}", f"  ${place}",
                                         "", ""])
        return place


def run_case(cases, arguments):
    """The command line of a script of cases: --list, or CASE PROGRAM
    [PREFIX...], the prefix being the command that runs the program."""
    if arguments == ["--list"]:
        print("\n".join(cases))
        return 0
    if len(arguments) < 2 or arguments[0] not in cases:
        print(f"usage: CASE PROGRAM [PREFIX...], CASE one of {', '.join(cases)}", file=sys.stderr)
        return 2
    name, program, prefix = arguments[0], os.path.abspath(arguments[1]), arguments[2:]
    if prefix and "/" in prefix[0]:
        prefix[0] = os.path.abspath(prefix[0])  # the pane runs in a directory of its own
    try:
        cases[name](program, prefix)
    except Failure as failure:
        print(f"FAIL ({name}): {failure}", file=sys.stderr)
        for pane in Pane.opened:
            print(pane.screen(), file=sys.stderr)
        return 1
    print(f"ok ({name})")
    return 0

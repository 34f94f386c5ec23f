#!/usr/bin/env python3
"""The real program in a tmux pane whose terminal changes under it: the
window is drawn again, whole and where it belongs, when the pane is made
larger or smaller during a read, and when the program is suspended under a
shell with job control, which writes over the screen, and brought back
with fg. (Command line: tests/harness.py.)"""
import os
import signal
import sys

from harness import BANNER, DAY_PROMPT, INFO_PAGE, TEXTS, case, closing, date_entry, main, window_of
from tmux_pane import Pane, check, process_state, wait_until

COLUMNS, ROWS = 80, 24


def view_of(rows, cursor, columns, shown_rows):
    """What a terminal of `columns` by `shown_rows` shows of the window's
    rows: the part that ends at the cursor's row and column where the
    cursor lies beyond the terminal, or else its top-left corner; and the
    cursor's place there."""
    rows = rows + [""] * (ROWS - len(rows))
    column, row = cursor
    first_column = max(0, column - columns + 1)
    first_row = max(0, row - shown_rows + 1)
    view = [
        text[first_column : first_column + columns]
        for text in rows[first_row : first_row + shown_rows]
    ]
    return view, (column - first_column, row - first_row)


def resize(pane, columns, rows):
    pane.tmux("resize-window", "-t", "pane", "-x", str(columns), "-y", str(rows))
    pane.width, pane.height = columns, rows


def expect_window(pane, transcript, what):
    """The pane shows the 80x24 window of the transcript in its top-left
    corner, the rest of it blank."""
    shown, cursor = window_of(transcript, COLUMNS, ROWS)
    pane.expect_screen(shown, cursor, what)
    return shown, cursor


@case
def resized_during_a_read(program):
    # The information page has scrolled the window; then, at the day
    # prompt, the terminal grows, the date is typed, it shrinks below the
    # window and grows back. Each time the window is drawn again from what
    # it holds, never from what the terminal did with its rows.
    pane = Pane(program.command, columns=COLUMNS, rows=ROWS)
    pane.wait_for_text(TEXTS["opening_prompt"][:15])
    pane.type("5\r")
    start = BANNER + ["5"] + INFO_PAGE
    expect_window(pane, start + ["", DAY_PROMPT], "the day prompt below the information page")
    resize(pane, 100, 30)
    expect_window(pane, start + ["", DAY_PROMPT], "the window in a 100x30 terminal")
    pane.type("15\r10\r1582\r")
    transcript = start + date_entry("15", "10", "1582") + closing("friday") + [""]
    shown, cursor = expect_window(pane, transcript, "the run ended in a 100x30 terminal")
    resize(pane, 60, 15)
    view, view_cursor = view_of(shown, cursor, 60, 15)
    pane.expect_screen(view, view_cursor, "the rows that end at the cursor's in 60x15")
    resize(pane, COLUMNS, ROWS)
    expect_window(pane, transcript, "the whole window again in 80x24")
    pane.type(" ")
    ending = pane.ending()
    check(ending == "exit 0", f"the program ended with {ending}")
    pane.expect_modes_given_back()
    return "drawn again for 100x30, 60x15 (the rows up to the cursor's) and 80x24, exit 0"


@case
def suspended_and_brought_back_under_a_shell(program):
    # A shell with job control: while the program is suspended from outside
    # it writes its notice and the command fg brings back, scrolling the
    # screen. After fg the screen is the window again, every row where the
    # program put it, and the line goes on.
    notice = "printf '\\n[1]+  Stopped\\n$ '"
    pane = Pane(
        program.command,
        columns=COLUMNS,
        rows=ROWS,
        before="set -m",
        after=f"{notice}\n: < go\nprintf 'fg\\n'\nfg\ncode=$?",
        fifos=["go"],
        reporter=False,
    )
    pane.wait_for_text(TEXTS["opening_prompt"][:15])
    pane.type("5\r12")
    start = BANNER + ["5"] + INFO_PAGE + ["", DAY_PROMPT + "12"]
    expect_window(pane, start, "the day typed so far")
    pid = pane.pid()
    os.kill(pid, signal.SIGTSTP)
    wait_until(lambda: "Stopped" in pane.screen(), "the shell's notice of the suspend")
    open(pane.path("go"), "w").close()  # the shell goes on to fg
    wait_until(lambda: process_state(pid) == "S", "fg to continue the program")
    expect_window(pane, start, "the window after fg")
    pane.type("\r10\r2000\r")
    transcript = (
        BANNER + ["5"] + INFO_PAGE + date_entry("12", "10", "2000") + closing("thursday") + [""]
    )
    expect_window(pane, transcript, "the run ended after fg")
    pane.type(" ")
    check(pane.shell_status() == 0, "the status after fg is not 0")
    return "the shell's lines gone after fg, the window whole, 12.10.2000 read, exit 0"


if __name__ == "__main__":
    sys.exit(main())

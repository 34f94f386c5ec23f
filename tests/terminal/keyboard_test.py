#!/usr/bin/env python3
"""The real program in a tmux pane, sent the keys a terminal sends with
xterm's modifyOtherKeys (ESC [ 27 ; modifiers ; code ~) and in the CSI u
form (ESC [ code ; modifiers u): the editing keys edit, a control key is
stored as its control code, and Ctrl+C and Ctrl+\\ end the program by the
signals the terminal driver gives their bytes, as the user's stty set
them. (Command line: tests/harness.py.)"""
import signal
import sys

from harness import (
    BANNER,
    DAY_PROMPT,
    OPENING_PROMPT,
    ProgramRun,
    case,
    check,
    closing,
    date_entry,
    main,
)
from tmux_pane import Pane


def modified(code, modifiers=5):
    return f"\x1b[27;{modifiers};{code}~".encode()


def csi_u(code, modifiers=5):
    return f"\x1b[{code};{modifiers}u".encode()


@case
def editing_keys_sent_whole(program):
    # Ctrl+A before the 4 is stored as 1, shown as its glyph, and read as a
    # blank; Ctrl+S erases the 2 of 12, Ctrl+Y the whole month typed.
    run = ProgramRun(program, 80, 25)
    for form in (modified, csi_u):
        run.pane.wait_for_raw_input()
        run.pane.send_bytes(
            form(ord("a")) + b"4\r12" + form(ord("s")) + b"5\r11" + form(ord("y")) + b"10\r1582\r"
        )
        run.expect_screen(
            BANNER + ["\u263a4"] + date_entry("15", "10", "1582") + closing("friday") + [""]
        )
        run.pane.keys("Enter")
        run.expect_end(0)
        if form is modified:
            run = ProgramRun(program, 80, 25)
    return "Ctrl+A stored as 1, Ctrl+S and Ctrl+Y erased, in both forms: 15.10.1582, Friday"


def ended_by(pane, number):
    ending = pane.ending()
    check(ending == f"signal {number}", f"the program ended with {ending}, not signal {number}")
    pane.expect_modes_given_back()


@case
def ctrl_c_and_ctrl_backslash_sent_whole(program):
    for sent, number in (
        (modified(ord("c")), signal.SIGINT),
        (csi_u(ord("c")), signal.SIGINT),
        (modified(ord("\\")), signal.SIGQUIT),
        (csi_u(ord("\\")), signal.SIGQUIT),
    ):
        run = ProgramRun(program, 80, 25)
        run.pane.type("4\r")
        run.pane.wait_for_text(DAY_PROMPT.rstrip())
        run.pane.send_bytes(sent)
        ended_by(run.pane, number)
        run.pane.close()
    return "ended by SIGINT and by SIGQUIT in both forms, the terminal's modes given back"


@case
def the_users_interrupt_key(program):
    # With stty intr ^T, Ctrl+C is a character like any other (3, its
    # glyph a heart), and Ctrl+T is the one that interrupts.
    # (The pane's script notes the modes before its stty and after its own
    # stty puts intr back.)
    pane = Pane(program.command, before="stty intr ^T", after="stty intr ^C")
    pane.wait_for_text(OPENING_PROMPT[:15])
    pane.wait_for_raw_input()
    pane.send_bytes(modified(ord("c")) + b"4\r")
    pane.wait_for_text(DAY_PROMPT.rstrip())
    check("\u26654" in pane.screen(), "Ctrl+C is not stored as the character 3")
    pane.send_bytes(csi_u(ord("t")))
    ended_by(pane, signal.SIGINT)
    return "with stty intr ^T: Ctrl+C stored as 3, Ctrl+T ended the program by SIGINT"


if __name__ == "__main__":
    sys.exit(main())

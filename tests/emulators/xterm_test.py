#!/usr/bin/env python3
"""The real program in a real X11 terminal emulator: Debian's xterm on an
Xvfb display of its own, keys typed through XTEST (xdotool) as a person
types them, and the screen read back as text through xterm's own
print-immediate, which writes the visible screen to a file (in UTF-8).

Each case starts its display and its xterm and ends both, with whatever
ran in the terminal. Every wait polls for a condition under one bound.
With QV_SCREENSHOT_DIR set, the cases that show the repaint also save a
picture of the xterm window there at the moment they check it
(docs/terminal/ holds those pictures). (Command line: tests/harness.py.)
"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from harness import (
    BANNER,
    DAY_PROMPT,
    INFO_PAGE,
    OPENING_PROMPT,
    case,
    closing,
    date_entry,
    main,
    window_of,
)
from tmux_pane import EXIT_REPORT, TIMEOUT, Failure, check, end_session, process_state, wait_until

COLUMNS, ROWS = 80, 24
FONT = ["-fa", "DejaVu Sans Mono", "-fs", "9"]


class Display:
    """An Xvfb server on a display number it picks itself."""

    def __init__(self, directory):
        log = os.path.join(directory, "xvfb.log")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            [
                "Xvfb",
                "-displayfd",
                str(write_end),
                "-screen",
                "0",
                "1280x1024x24",
                "-nolisten",
                "tcp",
            ],
            pass_fds=[write_end],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=open(log, "w"),
        )
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()  # written once the server takes clients
        if not number:
            self.close()
            with open(log) as said:
                raise Failure(f"Xvfb named no display: {said.read().strip()}")
        self.name = ":" + number

    def close(self):
        self.server.terminate()
        self.server.wait(TIMEOUT)


class Xterm:
    """An xterm of the given size on a display of its own, running `command`
    (a shell fragment) in `directory` with the locale and the X resources
    given."""

    def __init__(
        self, command, *, columns=COLUMNS, rows=ROWS, locale="C.UTF-8", env=None, resources=()
    ):
        self.dir = tempfile.mkdtemp(prefix="qv-xterm-")
        self.columns, self.rows = columns, rows
        # A single-byte locale's xterm runs in its 8-bit mode, as xterm's
        # "medium" locale setting has it where luit would not help.
        self.eight_bit = "UTF-8" not in locale.upper()
        self.display = None
        self.xterm = None
        try:
            self.display = Display(self.dir)
            self.environment = {
                k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))
            }
            self.environment.update(
                DISPLAY=self.display.name, LANG=locale, LC_ALL=locale, TERM="xterm", **(env or {})
            )
            script = self.path("run.sh")
            with open(script, "w") as out:
                out.write(
                    f"cd {shlex.quote(self.dir)}\necho $$ > session.new && "
                    "mv session.new session\n"
                    f"{command}\n"
                )
            settings = [
                f"XTerm*printFileImmediate: {self.path('screen')}",
                "XTerm*printOptsImmediate: 1",
                "XTerm*VT100.translations: #override " "Ctrl Shift <Key>F12: print-immediate()",
                *resources,
            ]
            self.xterm = subprocess.Popen(
                [
                    "xterm",
                    *FONT,
                    "-geometry",
                    f"{columns}x{rows}+0+0",
                    *[argument for setting in settings for argument in ("-xrm", setting)],
                    *(["+u8"] if self.eight_bit else []),
                    "-e",
                    "sh",
                    script,
                ],
                env=self.environment,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=open(self.path("xterm.log"), "w"),
            )
            self.window = self.xdotool("search", "--sync", "--pid", str(self.xterm.pid)).split()[0]
            self.session = int(wait_until(lambda: self.line_file("session"), "the terminal"))
            # No window manager gives it the keyboard: the focus is set by hand.
            self.xdotool("windowfocus", self.window)
            wait_until(
                lambda: self.xdotool("getwindowfocus").strip() == self.window,
                "xterm to have the keyboard",
            )
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.xterm:
            self.xterm.terminate()
            self.xterm.wait(TIMEOUT)
        end_session(getattr(self, "session", None))
        if self.display:
            self.display.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def path(self, name):
        return os.path.join(self.dir, name)

    def line_file(self, name):
        try:
            with open(self.path(name)) as f:
                text = f.read()
        except FileNotFoundError:
            return None
        return text.strip() if text.endswith("\n") else None

    def xdotool(self, *arguments):
        # The text to type is UTF-8 whatever the terminal's locale.
        result = subprocess.run(
            ["xdotool", *arguments],
            env={**self.environment, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"},
            capture_output=True,
            timeout=TIMEOUT,
        )
        check(
            result.returncode == 0 or arguments[0] == "getwindowfocus",
            f"xdotool {' '.join(arguments)}: {result.stderr.decode(errors='replace').strip()}",
        )
        return result.stdout.decode()

    # Input, as typed on the keyboard.

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def keys(self, *names):
        self.xdotool("key", "--delay", "20", *names)

    # The screen.

    def rows_shown(self):
        """The visible screen, one string a row, trailing blanks dropped."""
        for name in os.listdir(self.dir):
            if name.startswith("screen"):
                os.remove(self.path(name))
        self.keys("ctrl+shift+F12")

        def printed():
            names = [name for name in os.listdir(self.dir) if name.startswith("screen")]
            if not names:
                return None
            with open(self.path(names[0]), "rb") as f:
                lines = f.read().decode("utf-8").split("\n")
            return lines if len(lines) > self.rows else None

        return [row.rstrip(" ") for row in wait_until(printed, "the printed screen")[: self.rows]]

    def screen(self):
        return "\n".join(self.rows_shown())

    def expect_rows(self, rows, what):
        wanted = [row.rstrip(" ") for row in rows] + [""] * (self.rows - len(rows))
        seen = {}

        def matches():
            seen["rows"] = self.rows_shown()
            return seen["rows"] == wanted

        try:
            wait_until(matches, what)
        except Failure:
            shown = "\n".join(f"  |{row}" for row in seen.get("rows", []))
            raise Failure(f"{what}: not as expected; the screen:\n{shown}") from None

    def wait_for_text(self, text):
        wait_until(lambda: text in self.screen(), repr(text))

    def resize(self, columns, rows):
        self.xdotool("windowsize", "--usehints", self.window, str(columns), str(rows))
        self.columns, self.rows = columns, rows

    def screenshot(self, name):
        directory = os.environ.get("QV_SCREENSHOT_DIR")
        if directory:
            subprocess.run(
                ["import", "-window", self.window, os.path.join(directory, name)],
                env=self.environment,
                check=True,
                timeout=TIMEOUT,
            )


def run_program(program, *, columns=COLUMNS, rows=ROWS, locale="C.UTF-8", env=None, resources=()):
    """The program in an xterm under exit_report.py, with the terminal's
    modes noted before and after it; the window stays open after its end."""
    runner = shlex.join([sys.executable, EXIT_REPORT, "report", *program.command])
    command = f"stty -g > stty.before\n{runner}\nstty -g > stty.after\n" "exec sleep 100000"
    terminal = Xterm(
        command, columns=columns, rows=rows, locale=locale, env=env, resources=resources
    )
    terminal.wait_for_text(OPENING_PROMPT[:15])
    wait_raw(terminal)
    return terminal


def wait_raw(terminal):
    """Keys typed before the program holds the terminal are the driver's."""
    pid = int(wait_until(lambda: terminal.line_file("report.pid"), "the program to start"))

    def raw():
        result = subprocess.run(
            ["stty", "-a"], stdin=open(f"/proc/{pid}/fd/0"), capture_output=True, text=True
        )
        return "-icanon" in result.stdout.replace(";", " ").split()

    wait_until(raw, "raw input")
    return pid


def expect_end(terminal, ending):
    seen = wait_until(lambda: terminal.line_file("report"), "the program to end")
    check(seen == ending, f"the program ended with {seen}, expected {ending}")
    after = wait_until(lambda: terminal.line_file("stty.after"), "the modes after the end")
    check(after == terminal.line_file("stty.before"), "the terminal's modes were not given back")


def window_rows(transcript):
    return window_of(transcript, COLUMNS, ROWS)[0]


@case
def whole_run(program):
    with run_program(program) as terminal:
        terminal.type("4\r15\r10\r1582\r")
        terminal.expect_rows(
            window_rows(BANNER + ["4"] + date_entry("15", "10", "1582") + closing("friday") + [""]),
            "the whole run",
        )
        terminal.keys("Return")
        expect_end(terminal, "exit 0")
    return "15.10.1582: Venerdi', exit 0, the modes given back"


@case
def suspended_and_brought_back_with_fg(program):
    # An interactive shell runs the program as a job. Suspended from outside,
    # the job leaves the screen to the shell, which writes its notice and
    # prompt over the window; fg writes the command line and continues it.
    shell = "PS1='$ ' exec bash --norc --noprofile -i"
    with Xterm(shell) as terminal:
        terminal.wait_for_text("$")
        job = shlex.join(["sh", "-c", 'echo $$ > report.pid; exec "$@"', "sh", *program.command])
        terminal.type(job + "\r")
        terminal.wait_for_text(OPENING_PROMPT[:15])
        pid = wait_raw(terminal)
        terminal.type("5\r12")
        start = BANNER + ["5"] + INFO_PAGE + ["", DAY_PROMPT + "12"]
        terminal.expect_rows(window_rows(start), "the day typed so far")
        os.kill(pid, signal.SIGTSTP)
        wait_until(lambda: "Stopped" in terminal.screen(), "the shell's notice of the suspend")
        terminal.type("fg\r")
        terminal.expect_rows(window_rows(start), "the window after fg")
        terminal.screenshot("xterm-after-fg.png")
        terminal.type("\r10\r2000\r")
        terminal.expect_rows(
            window_rows(
                BANNER
                + ["5"]
                + INFO_PAGE
                + date_entry("12", "10", "2000")
                + closing("thursday")
                + [""]
            ),
            "the run after fg",
        )
        terminal.keys("Return")
        wait_until(lambda: process_state(pid) is None, "the program to end")
        terminal.type("echo status $?\r")
        terminal.wait_for_text("status 0")
    return "the shell's notice and prompt gone after fg, 12.10.2000 read: Giovedi', exit 0"


def view_of(rows, cursor, columns, shown_rows):
    """The rows and columns of the window a terminal smaller than it shows:
    those that end at the cursor's, or else its top-left corner."""
    rows = rows + [""] * (ROWS - len(rows))
    first_column = max(0, cursor[0] - columns + 1)
    first_row = max(0, cursor[1] - shown_rows + 1)
    return [
        text[first_column : first_column + columns]
        for text in rows[first_row : first_row + shown_rows]
    ]


@case
def resized_during_a_read(program):
    with run_program(program) as terminal:
        terminal.type("5\r")
        start = BANNER + ["5"] + INFO_PAGE
        terminal.expect_rows(window_rows(start + ["", DAY_PROMPT]), "the day prompt")
        terminal.resize(100, 30)
        terminal.expect_rows(window_rows(start + ["", DAY_PROMPT]), "the window in 100x30")
        terminal.type("15\r10\r1582\r")
        transcript = start + date_entry("15", "10", "1582") + closing("friday") + [""]
        shown, cursor = window_of(transcript, COLUMNS, ROWS)
        terminal.expect_rows(shown, "the run in 100x30")
        terminal.screenshot("xterm-after-enlarging.png")
        terminal.resize(60, 15)
        terminal.expect_rows(view_of(shown, cursor, 60, 15), "the rows up to the cursor's in 60x15")
        terminal.resize(COLUMNS, ROWS)
        terminal.expect_rows(shown, "the whole window in 80x24 again")
        terminal.keys("Return")
        expect_end(terminal, "exit 0")
    return "drawn again for 100x30, 60x15 and 80x24; 15.10.1582: Venerdi', exit 0"


@case
def single_byte_locale(program):
    # it_IT in ISO-8859-1, made for this case alone: xterm sends é as the
    # byte 0xE9 and shows 0xE9 as é. The é typed after 15 is stored and
    # echoed, so the Backspace after it takes it and not the 5.
    locales = tempfile.mkdtemp(prefix="qv-locale-")
    try:
        made = subprocess.run(
            ["localedef", "-i", "it_IT", "-f", "ISO-8859-1", os.path.join(locales, "it_IT")],
            capture_output=True,
            text=True,
        )
        check(
            os.path.isdir(os.path.join(locales, "it_IT")),
            f"localedef made no it_IT: {made.stderr.strip()}",
        )
        with run_program(program, locale="it_IT", env={"LOCPATH": locales}) as terminal:
            terminal.type("4\r15é")
            terminal.wait_for_text(DAY_PROMPT + "15é")
            terminal.keys("BackSpace")
            terminal.type("\r10\r1582\r")
            terminal.expect_rows(
                window_rows(
                    BANNER + ["4"] + date_entry("15", "10", "1582") + closing("friday") + [""]
                ),
                "the run in it_IT",
            )
            terminal.keys("Return")
            expect_end(terminal, "exit 0")
    finally:
        shutil.rmtree(locales, ignore_errors=True)
    return "é typed in ISO-8859-1 stored and shown, Backspace took it: 15 read, exit 0"


@case
def other_keys_reported_whole(program):
    # xterm's modifyOtherKeys 2 sends Ctrl+S as ESC [ 27 ; 5 ; 115 ~, and
    # with formatOtherKeys 1 as ESC [ 115 ; 5 u: Ctrl+S erases the 2 of 12,
    # Ctrl+Y the month typed, and Ctrl+C, at the closing prompt, ends the
    # program by SIGINT as its byte would.
    for format_keys in ("0", "1"):
        with run_program(
            program, resources=["XTerm*modifyOtherKeys: 2", f"XTerm*formatOtherKeys: {format_keys}"]
        ) as terminal:
            terminal.type("4\r12")
            terminal.keys("ctrl+s")
            terminal.type("5\r11")
            terminal.keys("ctrl+y")
            terminal.type("10\r1582\r")
            terminal.expect_rows(
                window_rows(
                    BANNER + ["4"] + date_entry("15", "10", "1582") + closing("friday") + [""]
                ),
                f"the run with formatOtherKeys {format_keys}",
            )
            terminal.keys("ctrl+c")
            expect_end(terminal, f"signal {signal.SIGINT.value}")
    return "Ctrl+S and Ctrl+Y edited, Ctrl+C ended by SIGINT, in both of xterm's forms"


if __name__ == "__main__":
    sys.exit(main())

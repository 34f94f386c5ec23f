"""A terminal for the fault tests: one tmux pane on a server of its own.

The pane runs a small shell script that records the terminal's modes
(stty -g) before and after the program, runs the program under
exit_report.py, and then stays open so that the screen can still be read.
"""
import os
import shlex
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXIT_REPORT = os.path.join(HERE, "exit_report.py")
TITLE = "qv-fault-title"


class Timeout(Exception):
    pass


def wait_until(condition, seconds=10.0, what="condition"):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Timeout(f"timed out waiting for {what}")


class Pane:
    """A tmux pane of the given size running `command` (a shell fragment in
    which $PROGRAM is the program under exit_report.py)."""

    opened = []  # every pane of this process, newest last, to be closed at the end

    def __init__(self, program, command="$PROGRAM", columns=80, rows=25, env=None, files=None,
                 fifos=()):
        """`files` (name to bytes) and `fifos` (names) are made in the pane's
        directory, where `command` runs, before it starts."""
        Pane.opened.append(self)
        self.dir = tempfile.mkdtemp(prefix="qv-faults-")
        for name, data in (files or {}).items():
            with open(os.path.join(self.dir, name), "wb") as out:
                out.write(data)
        for name in fifos:
            os.mkfifo(os.path.join(self.dir, name))
        self.socket = os.path.join(self.dir, "tmux.socket")
        self.report = os.path.join(self.dir, "report")
        script = os.path.join(self.dir, "pane.sh")
        variables = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        variables.update(env or {})
        exports = "".join(f"export {k}={shlex.quote(v)}\n" for k, v in variables.items())
        with open(script, "w") as out:
            out.write(
                "trap : INT QUIT\n"
                "ulimit -c 0\n"
                f"cd {shlex.quote(self.dir)}\n"
                f"printf '\\033]2;{TITLE}\\033\\\\'\n"
                "stty -g > stty.before\n"
                f"{exports}"
                f"PROGRAM={shlex.quote('python3 ' + EXIT_REPORT + ' ' + self.report + ' ' + program)}\n"
                f"{command}\n"
                "stty -g > stty.after\n"
                ": > finished\n"
                "exec sleep 100000\n"
            )
        environment = dict(os.environ)
        environment.setdefault("TERM", "xterm-256color")
        self._environment = environment
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), f"bash {script}")
        self.tmux("set-option", "-g", "remain-on-exit", "on")

    def tmux(self, *arguments):
        result = subprocess.run(
            ["tmux", "-S", self.socket, *arguments],
            env=self._environment,
            capture_output=True,
            text=True,
            errors="replace",
        )
        if result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(arguments)}: {result.stderr.strip()}")
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    # What the program and the pane did.

    def file(self, name):
        path = os.path.join(self.dir, name)
        return open(path).read() if os.path.exists(path) else None

    def program_pid(self):
        text = wait_until(lambda: self.file("report.pid"), what="the program to start")
        return int(text)

    def ending(self, seconds=10.0):
        """'signal N' or 'exit N', once the program has ended."""
        return wait_until(lambda: self.file("report"), seconds, "the program to end").split("\n")[0]

    def stty_before_after(self, seconds=10.0):
        wait_until(lambda: self.file("finished") is not None, seconds, "the pane script to end")
        return self.file("stty.before").strip(), self.file("stty.after").strip()

    def stty_now(self):
        tty = self.format("#{pane_tty}")
        return subprocess.run(["stty", "-g", "-F", tty], capture_output=True, text=True).stdout.strip()

    # The pane's screen and state.

    def format(self, text):
        return self.tmux("display-message", "-p", text).rstrip("\n")

    def cursor(self):
        column, row = self.format("#{cursor_x} #{cursor_y}").split()
        return int(column), int(row)

    def rows(self):
        """The screen's rows as text, one character per cell, blanks kept."""
        lines = self.tmux("capture-pane", "-p", "-N").split("\n")
        return lines[: int(self.format("#{pane_height}"))]

    def screen(self):
        return "\n".join(row.rstrip() for row in self.rows())

    def styled_screen(self):
        return self.tmux("capture-pane", "-p", "-e")

    def terminal_state(self):
        """The title and the modes that a stray control sequence would change."""
        return self.format(
            "title=#{pane_title} alternate=#{alternate_on} cursor=#{cursor_flag} "
            "insert=#{insert_flag} keypad_cursor=#{keypad_cursor_flag} keypad=#{keypad_flag} "
            "mouse=#{mouse_any_flag} wrap=#{wrap_flag} origin=#{origin_flag} "
            "region=#{scroll_region_upper},#{scroll_region_lower} in_mode=#{pane_in_mode}"
        )

    def wait_for_text(self, text, seconds=10.0):
        return wait_until(lambda: text in self.screen(), seconds, repr(text))

    # Input.

    def send_hex(self, data):
        # In pieces, so that no single tmux command grows long.
        for start in range(0, len(data), 64):
            self.tmux("send-keys", "-H", *[f"{byte:02x}" for byte in data[start : start + 64]])

    def type(self, text):
        self.send_hex(text.encode("utf-8"))

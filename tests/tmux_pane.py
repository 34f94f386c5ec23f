#!/usr/bin/env python3
"""A real terminal for the tests: one tmux pane on a tmux server of its own.

The pane runs a small shell script in a directory of its own. The script
records the terminal's modes (stty -g) before and after the program, runs
the program, in the terminal's foreground as a job of its own, under
exit_report.py (which notes its process id and whether it exited or which
signal ended it), writes the status the shell saw, and then keeps the pane
open so that the screen can still be read. A command prefix (an emulator
such as Wine or qemu, or a tool such as valgrind or strace) goes before
the program.

Every wait polls for a condition under one bound, TIMEOUT. Closing a pane
ends every process that ran in its terminal's session, whatever the test
started there (a reader, a writer that never ends, the program itself).

The same pane can be driven from a shell script, one command at a time,
with its files in a directory DIR that start makes; the command runs in
the caller's working directory:

    tmux_pane.py start DIR [--columns N] [--rows N] [--locale NAME] -- COMMAND...
    tmux_pane.py type DIR TEXT        types TEXT (as its UTF-8 bytes)
    tmux_pane.py keys DIR KEY...      presses tmux keys (Enter, Left, ...)
    tmux_pane.py wait-for DIR TEXT    waits until the screen shows TEXT
    tmux_pane.py answer DIR PROMPT TEXT [PROMPT TEXT...]
                                      at each PROMPT shown, types TEXT and Enter
    tmux_pane.py wait-idle DIR        waits until the program waits for a key
    tmux_pane.py pid DIR              prints the program's process id
    tmux_pane.py wait-end DIR         waits for the end, prints "exit N" or "signal N"
    tmux_pane.py close DIR            ends the server and removes DIR
"""
import atexit
import difflib
import fcntl
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

# Seconds for any one condition to come true: generous enough for a
# sanitizer or valgrind build, or Wine's start, on a busy 2-core machine.
TIMEOUT = 60.0
# A wait looks again after FIRST_POLL_SECONDS, then twice as long each
# time up to POLL_SECONDS: what comes at once is seen at once, and a long
# wait costs the machine little.
FIRST_POLL_SECONDS = 0.005
POLL_SECONDS = 0.05

HERE = os.path.dirname(os.path.abspath(__file__))
EXIT_REPORT = os.path.join(HERE, "exit_report.py")
TITLE = "qv-test-title"

# The title and the modes that a stray control sequence would change.
MODE_FIELDS = (
    "pane_title",
    "alternate_on",
    "cursor_flag",
    "insert_flag",
    "keypad_cursor_flag",
    "keypad_flag",
    "wrap_flag",
    "origin_flag",
    "mouse_any_flag",
    "mouse_sgr_flag",
    "scroll_region_upper",
    "scroll_region_lower",
    "pane_in_mode",
)

CONFIG = "set -g status off\nset -g default-terminal screen\nset -g remain-on-exit on\n"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(probe, what, every=POLL_SECONDS):
    """Polls probe until it gives a true value, which is returned: soon at
    first, then at most every so many seconds."""
    deadline = time.monotonic() + TIMEOUT
    pause = min(every, FIRST_POLL_SECONDS)
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(pause)
        pause = min(pause * 2, every)


def proc_stat(pid):
    """The fields of /proc/PID/stat after the command name, or None once
    the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def process_state(pid):
    fields = proc_stat(pid)
    return fields[0] if fields else None


def cpu_ticks(pid):
    fields = proc_stat(pid)
    return int(fields[11]) + int(fields[12])  # utime and stime


# The system calls in which a process that waits for its input or output
# alone sleeps: a read, or a poll or select with no timeout, so that nothing
# but its file descriptors can wake it. By the architecture of the process
# (that of the emulator, for a program it runs): each call's number in
# /proc/PID/syscall, and the argument that holds its timeout with the value
# that means none (poll's -1, the others' null pointer), or None for a read.
NO_TIMEOUT_WAITS = {
    "x86-64": {
        0: ("read", None),
        7: ("poll", (2, 0xFFFFFFFF)),
        271: ("ppoll", (2, 0)),
        23: ("select", (4, 0)),
        270: ("pselect6", (4, 0)),
    },
    "i386": {
        3: ("read", None),
        168: ("poll", (2, 0xFFFFFFFF)),
        309: ("ppoll", (2, 0)),
        414: ("ppoll_time64", (2, 0)),
        142: ("_newselect", (4, 0)),
        308: ("pselect6", (4, 0)),
        413: ("pselect6_time64", (4, 0)),
    },
    "aarch64": {63: ("read", None), 73: ("ppoll", (2, 0)), 72: ("pselect6", (4, 0))},
    "arm": {
        3: ("read", None),
        168: ("poll", (2, 0xFFFFFFFF)),
        336: ("ppoll", (2, 0)),
        414: ("ppoll_time64", (2, 0)),
        142: ("_newselect", (4, 0)),
        335: ("pselect6", (4, 0)),
        413: ("pselect6_time64", (4, 0)),
    },
}
ELF_MACHINES = {62: "x86-64", 3: "i386", 183: "aarch64", 40: "arm"}


def architecture(pid):
    """The architecture of the process's executable, from its ELF header."""
    with open(f"/proc/{pid}/exe", "rb") as f:
        header = f.read(20)
    byte_order = "little" if header[5] == 1 else "big"
    machine = int.from_bytes(header[18:20], byte_order)
    name = ELF_MACHINES.get(machine)
    check(name, f"no table of system calls for the ELF machine {machine}")
    if name == "x86-64" and header[4] == 1:
        name = "i386"  # a 32-bit program: not quite, but x32 is not a target
    return name


def system_call(pid):
    """What the process's main thread is doing: "running", or the system
    call it sleeps in as its number and arguments; None once it is gone."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return None
    if not fields or not fields[0].lstrip("-").isdigit():
        return "running"
    return int(fields[0]), [int(field, 16) for field in fields[1:7]]


def waiting_without_timeout(pid):
    """Whether the process sleeps in a wait that only its input or output
    can end, and in which it uses no processor time. Gives the call's name,
    or None; a description of what it does instead with the second value."""
    if process_state(pid) != "S":
        return None, f"in state {process_state(pid)}"
    call = system_call(pid)
    if not isinstance(call, tuple):
        return None, str(call)
    number, arguments = call
    known = NO_TIMEOUT_WAITS[architecture(pid)].get(number)
    if not known:
        return None, f"asleep in system call {number}"
    name, timeout = known
    if timeout:
        index, none = timeout
        value = arguments[index] & 0xFFFFFFFF if none == 0xFFFFFFFF else arguments[index]
        if value != none:
            return None, f"asleep in {name} with a timeout ({arguments[index]:#x})"
    return name, None


def wait_until_waiting_without_timeout(pid, what="the program"):
    """Waits until the process sleeps in a wait without timeout (see
    waiting_without_timeout) and gives the call's name. A process that
    spins, or wakes up by a timer, never does, and the wait fails with
    what it was seen doing last."""
    seen = [None]

    def waiting():
        name, instead = waiting_without_timeout(pid)
        seen[0] = instead
        return name

    try:
        return wait_until(waiting, f"{what} to sleep in a wait without timeout")
    except Failure as failure:
        raise Failure(f"{failure}; last seen {seen[0]}") from None


def tmux_environment(extra=None):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
    environment.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
    environment.update(extra or {})
    return environment


class Pane:
    """A pane of the given size running `argv` (prefix, program and its
    arguments) inside `command`, a shell fragment in which {program}
    stands for it. `before` and `after` are shell fragments run around the
    command. Everything runs in `workdir`, by default the pane's own
    directory (`directory`, or a new temporary one), where `files` (name
    to bytes) and `fifos` (names) are made first. With reporter=False the
    program runs as a plain job of the shell, which then sees it suspended; its
    end is known by the shell's status alone."""

    opened = []  # every pane this process started, newest last

    def __init__(
        self,
        argv,
        *,
        command="{program}",
        columns=80,
        rows=25,
        locale="C.UTF-8",
        env=None,
        before="",
        after="",
        files=None,
        fifos=(),
        reporter=True,
        directory=None,
        workdir=None,
    ):
        if directory is None:
            self.dir = tempfile.mkdtemp(prefix="qv-pane-")
        else:
            os.makedirs(directory)
            self.dir = os.path.abspath(directory)
        Pane.opened.append(self)
        self._environment = tmux_environment(env)
        self.width, self.height = columns, rows
        for name, data in (files or {}).items():
            with open(self.path(name), "wb") as out:
                out.write(data)
        for name in fifos:
            os.mkfifo(self.path(name))
        if reporter:
            program = [sys.executable, EXIT_REPORT, self.path("report"), *argv]
        else:
            program = ["sh", "-c", 'echo $$ > "$0"; exec "$@"', self.path("report.pid"), *argv]
        variables = {"LANG": locale, "LC_ALL": locale, **(env or {})}
        exports = "".join(f"export {k}={shlex.quote(v)}\n" for k, v in variables.items())
        script = self.path("pane.sh")
        with open(script, "w") as out:
            out.write(
                f"pane={shlex.quote(self.dir)}\n"
                f"cd {shlex.quote(workdir or self.dir)}\n"
                "ulimit -c 0\n"
                "trap : INT QUIT\n"
                f"printf '\\033]2;{TITLE}\\033\\\\'\n"
                'stty -g > "$pane/stty.before"\n'
                f"{exports}"
                f"{before}\n"
                f"{command.replace('{program}', shlex.join(program))}\n"
                "code=$?\n"
                f"{after}\n"
                'stty -g > "$pane/stty.after" 2>/dev/null\n'
                'echo $code > "$pane/status.new" && mv "$pane/status.new" "$pane/status"\n'
                "trap - INT QUIT HUP\n"
                "exec sleep 100000\n"
            )
        with open(self.path("tmux.conf"), "w") as out:
            out.write(CONFIG)
        try:
            self.tmux(
                "-f",
                self.path("tmux.conf"),
                "new-session",
                "-d",
                "-s",
                "pane",
                "-x",
                str(columns),
                "-y",
                str(rows),
                "bash " + shlex.quote(script),
            )
            self.session = int(self.format("#{pane_pid}"))
            self.before = wait_until(lambda: self.line_file("stty.before"), "the pane to start")
            self.tty = self.format("#{pane_tty}")
        except BaseException:
            self.close()
            raise

    @classmethod
    def attach(cls, directory):
        """The pane started in `directory` by another process."""
        pane = cls.__new__(cls)
        pane.dir = os.path.abspath(directory)
        pane._environment = tmux_environment()
        pane.width, pane.height = map(int, pane.format("#{pane_width} #{pane_height}").split())
        pane.session = int(pane.format("#{pane_pid}"))
        pane.before = pane.line_file("stty.before")
        pane.tty = pane.format("#{pane_tty}")
        return pane

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def hang_up(self):
        """Ends the terminal under the program, keeping the pane's files."""
        subprocess.run(
            ["tmux", "-S", self.path("tmux.socket"), "kill-server"],
            env=self._environment,
            capture_output=True,
            timeout=TIMEOUT,
        )

    def close(self):
        """Ends the terminal, and whatever still runs there, and removes
        the pane's directory."""
        self.hang_up()
        end_session(getattr(self, "session", None))
        # The runner may outlive the terminal by the moment it takes to
        # write its report into the directory.
        wait_until(
            lambda: shutil.rmtree(self.dir, ignore_errors=True) or not os.path.exists(self.dir),
            "the pane's directory to go",
        )
        if self in Pane.opened:
            Pane.opened.remove(self)

    def tmux(self, *arguments):
        result = subprocess.run(
            ["tmux", "-S", self.path("tmux.socket"), *arguments],
            env=self._environment,
            capture_output=True,
            timeout=TIMEOUT,
        )
        check(
            result.returncode == 0,
            f"tmux {' '.join(arguments)}: {result.stderr.decode(errors='replace').strip()}",
        )
        return result.stdout.decode("utf-8", "replace")

    # What the program and the pane's script left.

    def path(self, name):
        return os.path.join(self.dir, name)

    def file(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def line_file(self, name):
        """A file's one line, once it is written whole."""
        text = self.file(name)
        return text.strip() if text and text.endswith("\n") else None

    def pid(self):
        return int(wait_until(lambda: self.line_file("report.pid"), "the program to start"))

    def process_state(self):
        return process_state(self.pid())

    def ended(self):
        return self.line_file("report")

    def ending(self):
        """'exit N' or 'signal N', once the program has ended."""
        return wait_until(self.ended, "the program to end")

    def shell_status(self):
        """The status the pane's shell saw, once its script has run to the end."""
        return int(wait_until(lambda: self.line_file("status"), "the pane's script to end"))

    def stty_before_after(self):
        self.shell_status()
        return self.before, self.line_file("stty.after")

    def expect_modes_given_back(self, what="the end"):
        before, after = self.stty_before_after()
        check(after == before, f"{what}: terminal modes changed: {before} became {after}")

    def stty_now(self, flags="-g"):
        result = subprocess.run(["stty", "-F", self.tty, flags], capture_output=True, text=True)
        check(result.returncode == 0, f"stty -F {self.tty}: {result.stderr.strip()}")
        return result.stdout.strip()

    def wait_for_raw_input(self):
        """Waits until the program has the terminal raw: keys sent before
        that are the line discipline's, echoed and cooked."""
        wait_until(lambda: "-icanon" in self.stty_now("-a").replace(";", " ").split(), "raw input")

    def typed_ahead(self):
        """Bytes typed on the terminal that no one has read yet."""
        descriptor = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            buffer = fcntl.ioctl(descriptor, termios.FIONREAD, struct.pack("i", 0))
        finally:
            os.close(descriptor)
        return struct.unpack("i", buffer)[0]

    def wait_for_idle(self):
        """Waits until the program waits for a key: asleep with nothing
        typed left unread, and neither its processor time nor the screen
        moved since the look before."""
        pid = self.pid()
        last = [None]

        def idle():
            now = (
                process_state(pid),
                self.typed_ahead(),
                cpu_ticks(pid),
                self.rows(),
                self.cursor(),
            )
            settled = now == last[0] and now[0] == "S" and now[1] == 0
            last[0] = now
            return settled

        wait_until(idle, "the program to wait for a key")

    # The pane's screen and state.

    def format(self, text):
        return self.tmux("display-message", "-p", "-t", "pane", text).rstrip("\n")

    def cursor(self):
        """(column, row), counted from 0."""
        column, row = self.format("#{cursor_x} #{cursor_y}").split()
        return int(column), int(row)

    def raw_rows(self):
        """The screen's rows, one character per cell, trailing blanks kept."""
        return self.tmux("capture-pane", "-p", "-N", "-t", "pane").split("\n")[: self.height]

    def rows(self):
        return [row.rstrip(" ") for row in self.raw_rows()]

    def screen(self):
        return "\n".join(self.rows())

    def styled_screen(self):
        """The screen with a style sequence wherever a cell is not in the
        default colours and attributes."""
        return self.tmux("capture-pane", "-p", "-e", "-t", "pane")

    def modes(self):
        return self.format(" ".join(f"{name}=#{{{name}}}" for name in MODE_FIELDS))

    def wait_for_text(self, text):
        wait_until(lambda: text in self.screen(), repr(text))

    def expect_screen(self, rows, cursor, what="the screen"):
        """Waits until the screen shows `rows` from the top (the rest blank)
        and the cursor stands at `cursor`, (column, row) from 0."""
        wanted = [row.rstrip(" ") for row in rows]
        wanted += [""] * (self.height - len(wanted))
        seen = {}

        def matches():
            seen["rows"], seen["cursor"] = self.rows(), self.cursor()
            return seen["rows"] == wanted and seen["cursor"] == cursor

        try:
            wait_until(matches, what)
        except Failure:
            diff = "\n".join(
                difflib.unified_diff(wanted, seen["rows"], "expected", "shown", lineterm="")
            )
            raise Failure(
                f"{what}: not as expected\n{diff}\n" f"cursor {seen['cursor']}, expected {cursor}"
            ) from None

    # Input.

    def send_bytes(self, data):
        # In pieces, so that no single tmux command grows long.
        for start in range(0, len(data), 64):
            self.tmux(
                "send-keys",
                "-t",
                "pane",
                "-H",
                *[f"{byte:02x}" for byte in data[start : start + 64]],
            )

    def type(self, text):
        self.send_bytes(text.encode("utf-8"))

    def keys(self, *names):
        self.tmux("send-keys", "-t", "pane", *names)

    @classmethod
    def close_all(cls):
        for pane in list(cls.opened):
            pane.close()


atexit.register(Pane.close_all)


def session_members(session):
    """The processes of a session (its shell started them all), by /proc."""
    members = []
    for name in os.listdir("/proc"):
        fields = proc_stat(name) if name.isdigit() else None
        # state, parent, process group, session: a zombie is already gone.
        if fields and int(fields[3]) == session and fields[0] != "Z":
            members.append(int(name))
    return members


def end_session(session):
    """Kills what a hang-up left running in a pane's session: a process
    that ignores SIGHUP, or one the terminal's end never reached (the other
    side of a pipe into the program, in the shell's own process group)."""
    if not session:
        return
    for pid in session_members(session):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    wait_until(lambda: not session_members(session), "the pane's processes to end")


def command_line(arguments):
    """The shell face: each command works on the pane started in DIR."""
    usage = "usage:\n" + __doc__.split("\n\n")[-1]
    if len(arguments) < 2:
        sys.exit(usage)
    verb, directory, rest = arguments[0], arguments[1], arguments[2:]
    if verb == "start":
        options = {"--columns": "80", "--rows": "25", "--locale": "C.UTF-8"}
        while rest and rest[0] != "--":
            check(rest[0] in options and len(rest) > 1, usage)
            options[rest[0]] = rest[1]
            rest = rest[2:]
        check(len(rest) > 1, usage)
        pane = Pane(
            rest[1:],
            columns=int(options["--columns"]),
            rows=int(options["--rows"]),
            locale=options["--locale"],
            directory=directory,
            workdir=os.getcwd(),
        )
        Pane.opened.remove(pane)  # it outlives this process
        return
    pane = Pane.attach(directory)
    if verb == "type":
        pane.type(" ".join(rest))
    elif verb == "keys":
        pane.keys(*rest)
    elif verb == "wait-for":
        pane.wait_for_text(" ".join(rest))
    elif verb == "answer" and rest and len(rest) % 2 == 0:
        for prompt, text in zip(rest[::2], rest[1::2]):
            pane.wait_for_text(prompt)
            pane.type(text)
            pane.keys("Enter")
    elif verb == "wait-idle":
        pane.wait_for_idle()
    elif verb == "pid":
        print(pane.pid())
    elif verb == "wait-end":
        print(pane.ending())
    elif verb == "close":
        pane.close()
    else:
        sys.exit(usage)


if __name__ == "__main__":
    try:
        command_line(sys.argv[1:])
    except Failure as failure:
        sys.exit(f"tmux_pane.py {' '.join(sys.argv[1:2])}: {failure}")

#!/usr/bin/env python3
"""Runs a program in the foreground of its terminal and writes how it ended.

Usage: exit_report.py REPORT_FILE PROGRAM [ARGUMENT...]

The program inherits the standard streams and gets every signal at its
default action. Like a job of an interactive shell it runs in a process
group of its own, the terminal's foreground group, so that Ctrl+C and
Ctrl+\\ reach it alone and a job-control stop (SIGTSTP) can suspend it. The runner tells
whether it ended by a signal (and which) or with an exit status, and then
takes the terminal's foreground back (where the terminal is still there).
REPORT_FILE.pid holds the program's process id while it runs; REPORT_FILE
gets "signal N" or "exit N". The runner's own status is the one a shell
would give the program: its exit status, or 128 + N.
"""
import os
import signal
import sys


def make_foreground(terminal, group):
    # Only a background group may be suspended by SIGTTOU for this call.
    previous = signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(terminal, group)
    signal.signal(signal.SIGTTOU, previous)


def main():
    report, program = sys.argv[1], sys.argv[2:]
    terminal = os.open("/dev/tty", os.O_RDWR)
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        make_foreground(terminal, os.getpid())
        os.close(terminal)
        for number in (signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(number, signal.SIG_DFL)  # ignored by Python, not by programs
        try:
            os.execvp(program[0], program)
        finally:
            os._exit(127)
    try:
        os.setpgid(pid, pid)  # either side may come first
    except PermissionError:
        pass  # the child has already run its program
    with open(report + ".pid", "w") as out:
        out.write(f"{pid}\n")
    _, status = os.waitpid(pid, 0)
    try:
        make_foreground(terminal, os.getpgrp())
    except OSError:
        pass  # the terminal hung up
    if os.WIFSIGNALED(status):
        ending, code = f"signal {os.WTERMSIG(status)}", 128 + os.WTERMSIG(status)
    else:
        ending, code = f"exit {os.WEXITSTATUS(status)}", os.WEXITSTATUS(status)
    with open(report + ".new", "w") as out:
        out.write(f"{ending}\n")
    os.rename(report + ".new", report)
    return code


if __name__ == "__main__":
    sys.exit(main())

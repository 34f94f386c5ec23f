#!/usr/bin/env python3
"""The console platform's tests on a real console, which Wine gives a
program that runs on a terminal: the test program runs on a
pseudo-terminal of its own (made by script), its output goes to a file
and is shown afterwards, free of the terminal's escape sequences.
(Command line: tests/harness.py.)"""
import os
import shlex
import signal
import subprocess
import sys
import tempfile

from harness import case, check, main
from tmux_pane import TIMEOUT


@case
def console(program):
    with tempfile.NamedTemporaryFile(prefix="qv-console-") as log:
        command = f"{shlex.join(program.command)} >{shlex.quote(log.name)} 2>&1"
        runner = subprocess.Popen(
            ["script", "-qefc", command, "/dev/null"],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            start_new_session=True,
        )
        try:
            status = runner.wait(timeout=2 * TIMEOUT)
        finally:
            # Whatever the run left (it had a session of its own) goes with it.
            try:
                os.killpg(runner.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            runner.wait()
        output = open(log.name, errors="replace").read()
    print(output)
    check(status == 0, f"the console tests ended with status {status}")


if __name__ == "__main__":
    sys.exit(main())

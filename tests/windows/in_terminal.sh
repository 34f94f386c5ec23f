#!/usr/bin/env bash
# Runs a command on a pseudo-terminal of its own, so that a Windows program
# under Wine has a console, and hands back its exit status. What the command
# writes goes to a file and is shown afterwards, free of the terminal's
# escape sequences. Usage: in_terminal.sh COMMAND [ARGS...]
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf -v command '%q ' "$@"
status=0
script -qefc "$command >$(printf '%q' "$log") 2>&1" /dev/null </dev/null >/dev/null || status=$?
cat "$log"
exit "$status"

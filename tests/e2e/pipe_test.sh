#!/usr/bin/env bash
# Runs the real program with its input and output on pipes and files: the
# transcript, byte for byte, is every text and line end the run writes and
# the echo of every typed line, with nothing for the clearing of the screen.
#
# Usage: pipe_test.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/screens.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Rows of a transcript with the CR LF line end after each.
crlf() { sed 's/$/\r/'; }

# run NAME INPUT STATUS: the program's output must equal $work/NAME.expected.
run() {
    local name=$1 input=$2 want_status=$3 status=0
    printf '%b' "$input" | "$program" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    if [ "$status" != "$want_status" ]; then
        echo "FAIL ($name): exit status $status, expected $want_status" >&2
        failures=$((failures + 1))
    fi
    if [ -s "$work/$name.err" ]; then
        echo "FAIL ($name): wrote to standard error:" >&2
        cat "$work/$name.err" >&2
        failures=$((failures + 1))
    fi
    if ! cmp "$work/$name.expected" "$work/$name.out" >&2; then
        diff <(od -c "$work/$name.expected") <(od -c "$work/$name.out") >&2 || true
        failures=$((failures + 1))
    fi
}

{ banner; echo 4; date_entry 1 3 2000; closing "Mercoledi'"; } | crlf >"$work/scripted.expected"
run scripted '4\n1\n3\n2000\n' 0

{ banner; echo 5; info_page; date_entry 29 2 2000; closing "Martedi'"; } | crlf >"$work/page.expected"
run page '5\n29\n2\n2000\n' 0

# The report follows the echo of the bad token; its place is the program's own.
{ banner; echo abc; } | crlf >"$work/stop.expected"
printf 'abc\n' | "$program" >"$work/stop.raw" 2>/dev/null || true
place=$(sed -n 's/^Runtime error 106 at \$\([0-9A-F]\{8\}\)\r$/\1/p' "$work/stop.raw")
if [ -z "$place" ]; then
    echo "FAIL (stop): no report line in the output" >&2
    failures=$((failures + 1))
fi
printf 'Runtime error 106 at $%s\r\n  $%s\r\n\r\n' "$place" "$place" >>"$work/stop.expected"
run stop 'abc\n' 106

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo ok

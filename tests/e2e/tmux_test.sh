#!/usr/bin/env bash
# Runs the real program in a tmux pane of a fixed size and checks what the
# pane shows, cell by cell and with the cursor, the exit status, and that
# the terminal's settings are the same after the run as before it.
#
# Usage: tmux_test.sh PROGRAM CASE
set -euo pipefail

program=$(realpath "$1")
case_name=$2
here=$(dirname "$(realpath "$0")")
source "$here/screens.sh"

if ! command -v tmux >/dev/null; then
    echo "tmux is needed for this test" >&2
    exit 1
fi

export LANG=C.UTF-8
unset LC_ALL
timeout_tenths=${QV_E2E_TIMEOUT_TENTHS:-200}

source "$here/pane.sh"

# Starts the program in a detached pane. The pane notes the terminal
# settings before and after the run, and the exit status once it is known.
start() {
    local columns=$1 rows=$2
    cat >"$work/pane.sh" <<PANE
#!/bin/sh
stty -g >"$work/stty.before"
"$program"
echo \$? >"$work/status.part"
stty -g >"$work/stty.after"
mv "$work/status.part" "$work/status"
exec sleep 600
PANE
    chmod +x "$work/pane.sh"
    tm new-session -d -s e2e -x "$columns" -y "$rows" "$work/pane.sh"
    window_columns=$columns
    window_rows=$rows
    # Keys typed before the program holds the terminal would be echoed by
    # the terminal driver itself.
    wait_for_text 'Premere 4+INVIO'
}

type_line() {
    tm send-keys -t e2e -l -- "$1"
    tm send-keys -t e2e Enter
}

# Waits until the pane shows the transcript read from standard input (one
# screen row a line, blanks kept, the cursor's row last) as the window shows
# it, and the cursor stands at the end of its last row.
expect_screen() {
    local transcript expected want_cursor tries
    transcript=$(cat; echo .)
    transcript=${transcript%.}
    expected=$(printf '%s' "$transcript" | window_of "$window_columns" "$window_rows")
    local last_row
    last_row=$(printf '%s' "$transcript" | fold -w "$window_columns" | tail -n 1)
    local rows_used
    rows_used=$(printf '%s' "$transcript" | fold -w "$window_columns" | wc -l)
    ((rows_used > window_rows)) && rows_used=$window_rows
    want_cursor="${#last_row} $((rows_used - 1))"
    for ((tries = 0; tries < timeout_tenths; tries++)); do
        if [ "$(capture)" = "$expected" ] && [ "$(cursor)" = "$want_cursor" ]; then
            return 0
        fi
        sleep 0.1
    done
    diff <(printf '%s\n' "$expected") <(capture) >&2 || true
    echo "cursor $(cursor), expected $want_cursor" >&2
    fail "the screen is not as expected"
}

# Waits for the end of the run and checks its status and the terminal.
expect_end() {
    local want_status=$1 tries
    for ((tries = 0; tries < timeout_tenths; tries++)); do
        [ -e "$work/status" ] && break
        sleep 0.1
    done
    [ -e "$work/status" ] || fail "the program did not end"
    [ "$(cat "$work/status")" = "$want_status" ] ||
        fail "exit status $(cat "$work/status"), expected $want_status"
    cmp -s "$work/stty.before" "$work/stty.after" ||
        fail "terminal settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
}

# A run-time stop: the status, the terminal, and the report written at the
# cursor, right below the transcript read from standard input.
expect_stop() {
    local number=$1 before report_row first second place
    before=$(cat)
    expect_end "$number"
    report_row=$(printf '%s\n' "$before" | fold -w "$window_columns" | wc -l)
    first=$(capture | sed -n "$((report_row + 1))p")
    second=$(capture | sed -n "$((report_row + 2))p")
    [[ $first =~ ^Runtime\ error\ $number\ at\ \$([0-9A-F]{8})$ ]] ||
        fail "no report at the cursor's row: '$first'"
    place=${BASH_REMATCH[1]}
    [ "$second" = "  \$$place" ] || fail "second report line: '$second'"
    printf '%s\n' "$before" "Runtime error $number at \$$place" "  \$$place" '' '' | expect_screen
}

case $case_name in
complete_screen)
    start 80 25
    type_line 4
    type_line 15
    type_line 10
    type_line 1582
    { banner; echo 4; date_entry 15 10 1582; closing "Venerdi'"; echo; } | expect_screen
    tm send-keys -t e2e Enter
    expect_end 0
    ;;
info_page_tall | info_page_short)
    if [ "$case_name" = info_page_tall ]; then start 80 40; else start 80 10; fi
    type_line 5
    { banner; echo 5; info_page; echo; echo 'Giorno (gg): '; } | expect_screen
    type_line 1
    type_line 3
    type_line 2000
    { banner; echo 5; info_page; date_entry 1 3 2000; closing "Mercoledi'"; echo; } |
        expect_screen
    tm send-keys -t e2e -l x
    expect_end 0
    ;;
narrow_window)
    start 40 25
    type_line 4
    type_line 31
    type_line 12
    type_line 32767
    { banner; echo 4; date_entry 31 12 32767; closing Domenica; echo; } | expect_screen
    tm send-keys -t e2e Space
    expect_end 0
    ;;
stop_not_a_number)
    start 80 25
    type_line abc
    { banner; echo abc; } | expect_stop 106
    ;;
stop_out_of_range)
    start 80 25
    type_line 4
    type_line 1
    type_line 3
    type_line 40000
    { banner; echo 4; date_entry 1 3 40000; } | expect_stop 201
    ;;
*)
    fail "no such case"
    ;;
esac
echo "ok ($case_name)"

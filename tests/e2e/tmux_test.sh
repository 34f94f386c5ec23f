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

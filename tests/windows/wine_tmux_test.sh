#!/usr/bin/env bash
# Runs the Windows program under Wine in a tmux pane and checks what the
# pane shows, cell by cell and with the cursor, and the exit status. Wine's
# console draws its screen buffer on the pane, so the pane shows the
# console's cells. Keys go one send-keys call each; Home and End as the
# bytes a terminal sends for them. Interrupt characters are off in the
# pane (stty -isig) so that no key of a case can end Wine itself.
#
# Usage: wine_tmux_test.sh CASE PROGRAM.exe RUNNER...
#   RUNNER... is the command that runs a Windows program (Wine and its prefix).
#   QV_ADDR2LINE names the toolchain's addr2line (64-bit mingw-w64's by default).
set -euo pipefail

case_name=$1
program=$(realpath "$2")
shift 2
runner=("$@")
here=$(dirname "$(realpath "$0")")
source "$here/../e2e/screens.sh"

export LANG=C.UTF-8 # typed and drawn characters pass as UTF-8; Wine's ANSI code page is 1252
unset LC_ALL
# Wine may take long to start on a machine that is busy or new to it.
timeout_tenths=${QV_WINE_TIMEOUT_TENTHS:-600}

source "$here/../e2e/pane.sh"

start() {
    local columns=$1 rows=$2
    {
        echo '#!/usr/bin/env bash'
        echo 'stty -isig'
        printf '%q ' "${runner[@]}" "$program"
        echo
        echo "echo \$? >$work/status.part"
        echo "mv $work/status.part $work/status"
        echo 'exec sleep 600'
    } >"$work/pane.sh"
    chmod +x "$work/pane.sh"
    tm new-session -d -s e2e -x "$columns" -y "$rows" "$work/pane.sh"
    window_columns=$columns
    window_rows=$rows
    wait_for_text 'Premere 4+INVIO'
}

# One key per call: a character, or a tmux key name such as Enter.
key() { tm send-keys -t e2e "$1"; }
# Bytes a terminal sends for one key, in hexadecimal.
key_bytes() { tm send-keys -t e2e -H "$@"; }
home() { key_bytes 1b 5b 48; }
end() { key_bytes 1b 5b 46; }

# Each character of a text as a key of its own, then Enter.
type_line() {
    local text=$1 i
    for ((i = 0; i < ${#text}; i++)); do
        tm send-keys -t e2e -l -- "${text:i:1}"
    done
    key Enter
}

# A run-time stop as on POSIX; its place must also be a line of the
# program's source, as the toolchain's addr2line reads the .exe.
expect_stop_in_source() {
    local source_line
    expect_stop "$1"
    source_line=$("${QV_ADDR2LINE:-x86_64-w64-mingw32-addr2line}" -e "$program" "0x$stop_place")
    [[ $source_line =~ /dialogue/[a-z_]+\.cpp:[0-9]+ ]] ||
        fail "the place $stop_place is no line of the program: $source_line"
    echo "place $stop_place is $source_line"
}

case $case_name in
complete_screen)
    start 80 25
    type_line 4
    type_line 15
    type_line 10
    type_line 1582
    { banner; echo 4; date_entry 15 10 1582; closing "Venerdi'"; echo; } | expect_screen
    key Enter
    expect_end 0
    ;;
info_page)
    # 30 rows: the page scrolls the banner away.
    start 80 30
    type_line 5
    { banner; echo 5; info_page; echo; echo 'Giorno (gg): '; } | expect_screen
    type_line 1
    type_line 3
    type_line 2000
    { banner; echo 5; info_page; date_entry 1 3 2000; closing "Mercoledi'"; echo; } |
        expect_screen
    key x
    expect_end 0
    ;;
stop_not_a_number)
    start 80 25
    type_line abc
    { banner; echo abc; } | expect_stop_in_source 106
    ;;
editing)
    start 80 25
    for digit in 7 8 9; do key "$digit"; done
    { banner; echo 789; } | expect_screen 3
    key Left
    { banner; echo 789; } | expect_screen 2
    key 5 # no insert mode: overwrites the 9
    { banner; echo 785; } | expect_screen 3
    home
    { banner; echo 785; } | expect_screen 0
    key 4
    { banner; echo 485; } | expect_screen 1
    end
    { banner; echo 485; } | expect_screen 3
    key BSpace
    { banner; echo 48; } | expect_screen 2
    key Left
    key Escape # erases the whole line, the part right of the cursor too
    { banner; echo; } | expect_screen 0
    tm send-keys -t e2e -l 'è'
    { banner; echo 'è'; } | expect_screen 1
    key x # the next cell: è took one
    { banner; echo 'èx'; } | expect_screen 2
    key Escape
    { banner; echo; } | expect_screen 0
    type_line 4
    { banner; echo 4; echo; echo 'Giorno (gg): '; } | expect_screen
    tm send-keys -t e2e -l 'è'
    key Enter
    { banner; echo 4; echo; echo 'Giorno (gg): è'; } | expect_stop_in_source 106
    ;;
*)
    fail "no such case"
    ;;
esac
echo "ok ($case_name)"

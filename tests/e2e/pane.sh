# A tmux server of the test's own, with one pane named e2e, for the
# end-to-end tests. Sourced after case_name and timeout_tenths are set;
# the pane itself is started by the test.

work=$(mktemp -d)
socket="$work/tmux.socket"
cleanup() {
    tmux -S "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

tm() { tmux -S "$socket" -f /dev/null "$@"; }

fail() {
    echo "FAIL ($case_name): $*" >&2
    exit 1
}

capture() { tm capture-pane -p -t e2e; }
cursor() { tm display-message -p -t e2e '#{cursor_x} #{cursor_y}'; }

wait_for_text() {
    local tries
    for ((tries = 0; tries < timeout_tenths; tries++)); do
        if capture | grep -qF -- "$1"; then
            return 0
        fi
        sleep 0.1
    done
    capture >&2
    fail "timed out waiting for: $1"
}

# Waits until the pane shows the transcript read from standard input (one
# screen row a line, the cursor's row last) as the window shows it, with the
# cursor at the end of its last row, or at the column given.
expect_screen() {
    local want_column=${1:-} transcript expected last_row rows_used want_cursor tries
    transcript=$(cat; echo .)
    transcript=${transcript%.}
    expected=$(printf '%s' "$transcript" | window_of "$window_columns" "$window_rows")
    last_row=$(printf '%s' "$transcript" | fold -w "$window_columns" | tail -n 1)
    rows_used=$(printf '%s' "$transcript" | fold -w "$window_columns" | wc -l)
    ((rows_used > window_rows)) && rows_used=$window_rows
    [ -n "$want_column" ] || want_column=$(printf '%s' "$last_row" | wc -m)
    want_cursor="$want_column $((rows_used - 1))"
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

# Waits for the end of the run and checks its status, and the terminal
# settings where the pane noted them before and after the program.
expect_end() {
    local want_status=$1 tries
    for ((tries = 0; tries < timeout_tenths; tries++)); do
        [ -e "$work/status" ] && break
        sleep 0.1
    done
    [ -e "$work/status" ] || fail "the program did not end"
    [ "$(cat "$work/status")" = "$want_status" ] ||
        fail "exit status $(cat "$work/status"), expected $want_status"
    [ ! -e "$work/stty.before" ] || cmp -s "$work/stty.before" "$work/stty.after" ||
        fail "terminal settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
}

# A run-time stop: the status, the terminal, and the report written at the
# cursor, right below the transcript read from standard input. The place
# the report names is left in stop_place.
expect_stop() {
    local number=$1 before report_row first second
    before=$(cat)
    expect_end "$number"
    report_row=$(printf '%s\n' "$before" | fold -w "$window_columns" | wc -l)
    first=$(capture | sed -n "$((report_row + 1))p")
    second=$(capture | sed -n "$((report_row + 2))p")
    [[ $first =~ ^Runtime\ error\ $number\ at\ \$([0-9A-F]{8})$ ]] ||
        fail "no report at the cursor's row: '$first'"
    stop_place=${BASH_REMATCH[1]}
    [ "$second" = "  \$$stop_place" ] || fail "second report line: '$second'"
    printf '%s\n' "$before" "Runtime error $number at \$$stop_place" "  \$$stop_place" '' '' |
        expect_screen
}

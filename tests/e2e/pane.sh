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

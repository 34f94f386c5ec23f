#!/usr/bin/env bash
# Runs a Windows program under Wine:
#   wine_run.sh [--keep-server] WINE PREFIX PROGRAM [ARGS...]
# The prefix is made on first use, under a lock, so that tests started in
# parallel do not all try to make it at once; wine_run.sh WINE PREFIX,
# with no program, only makes it (the build's step for the tests' prefix),
# and fails when it could not. Wine's own chatter is off.
#
# Debian's wineserver ends the moment its last client has gone, so a suite
# of short programs starts it again and again, each start costing more than
# most tests, and a program that connects while it ends fails ("wine client
# error:0: recvmsg: Connection reset by peer"). With --keep-server the
# server stays 30 s after its last client, and one server serves the whole
# suite. Without it the server ends as before, for callers that wait for
# that end (wineserver --wait) to find the registry written.
set -euo pipefail
keep_server=false
if [ "${1-}" = --keep-server ]; then
    keep_server=true
    shift
fi
wine=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# One locale for every run: Windows-1252 as the ANSI code page, UTF-8 on
# the terminal Wine's console draws on.
export LC_ALL=C.UTF-8
# No .NET or HTML engine to offer installing, and no menu entries or file
# associations written into the desktop outside the prefix when a program
# makes a shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Debian's Wine has no preloader to reserve the addresses Windows fixes in
# place, so with a randomised address space a start now and then finds one
# of them taken ("failed to map the shared user data") and exits at once,
# silently under WINEDEBUG=-all. Every run gets the same, unrandomised layout.
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            "${fixed_layout[@]}" "$wine" wineboot --init >/dev/null 2>&1 || true
            "$(dirname "$wine")/wineserver" --wait 2>/dev/null || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi
if [ $# -eq 0 ]; then
    # The registry is written last, when the server ends.
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine_run.sh: $wine could not make $WINEPREFIX" >&2; exit 1; }
    exit 0
fi
if $keep_server; then
    (
        flock 9
        # Where a server runs already, this one exits at once and that one
        # serves. A new server's first program starts Wine's own services,
        # which live as long as the server and hold open whatever output
        # they inherit (a test's, which then never ends): a program of
        # nothing, with no output, starts them here. Neither keeps the lock.
        if "$(dirname "$wine")/wineserver" -p30 </dev/null >/dev/null 2>&1 9>&-; then
            "${fixed_layout[@]}" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
        fi
    ) 9>"$WINEPREFIX.server.lock"
fi
exec "${fixed_layout[@]}" "$wine" "$@"

#!/usr/bin/env bash
# Runs a Windows program under Wine: wine_run.sh WINE PREFIX PROGRAM [ARGS...]
# The prefix is made on first use, under a lock, so that tests started in
# parallel do not all try to make it at once; wine_run.sh WINE PREFIX,
# with no program, only makes it (the build's step for the tests' prefix),
# and fails when it could not. Wine's own chatter is off.
set -euo pipefail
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
exec "${fixed_layout[@]}" "$wine" "$@"

#!/usr/bin/env bash
# The Windows builds, 64-bit (wine64) and 32-bit (wine32:i386), each
# cross-built with mingw-w64 and run with its whole suite under Wine: the
# platform-independent unit tests as Windows executables, the console
# platform on pipes and on a real console, the program in tmux and on
# pipes, its stop places, and its icon and version record read back from
# the .exe. Each build's time is printed after it.
set -euo pipefail
cd "$(dirname "$0")/../.."
# preset and Wine's loader for it
readonly BUILDS='
windows       /usr/lib/wine/wine64
windows-i686  /usr/lib/wine/wine
'
while read -r preset wine; do
    [ -n "$preset" ] || continue
    started=$SECONDS
    # The test command's packages, Wine among them, before the prefix is
    # made below.
    source scripts/install_missing.sh
    source scripts/preset_packages.sh
    # shellcheck disable=SC2046 # a list of package names
    install_missing $(preset_packages "$preset")

    # Wine makes its prefix on first use, which takes a while: once, up
    # front, rather than inside the first tests. Its server is stopped
    # when the build's suite ends.
    prefix="$PWD/build-$preset/wine-prefix"
    echo "making the Wine prefix of $preset"
    bash cmake/wine_run.sh "$wine" "$prefix" wineboot >/dev/null 2>&1
    status=0
    bash scripts/test.sh "$preset" || status=$?
    WINEPREFIX="$prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    [ "$status" = 0 ] || exit "$status"
    echo "== $preset: $((SECONDS - started)) s"
done <<<"$BUILDS"

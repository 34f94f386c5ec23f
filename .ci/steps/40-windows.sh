#!/usr/bin/env bash
# The Windows build: cross-built with mingw-w64 from the "windows" preset,
# warnings as errors, then the whole suite of that build under Wine: the
# platform-independent unit tests as Windows executables, the console
# platform on pipes and on a real console, the program in tmux and on
# pipes, and its icon and version record read back from the .exe.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/install_missing.sh
install_missing cmake make python3 tmux bsdutils g++-mingw-w64-x86-64 googletest wine64 icoutils

build=build-windows
wine=/usr/lib/wine/wine64
prefix="$PWD/$build/wine-prefix"
jobs=$(nproc)

export QV_WERROR=${QV_WERROR:-ON} # also when run by hand
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"

# Wine makes its prefix on first use, which takes a while: once, up front,
# rather than inside the first tests. Its server is stopped when the step ends.
stop_wine() { WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
echo "making the Wine prefix"
bash cmake/wine_run.sh "$wine" "$prefix" wineboot >/dev/null 2>&1

ctest --preset windows -j"$jobs"

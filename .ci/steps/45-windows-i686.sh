#!/usr/bin/env bash
# The 32-bit Windows build (g++-mingw-w64-i686), warnings as errors, and
# its whole suite under 32-bit Wine, as 40-windows.sh does for 64 bits.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/install_missing.sh
install_missing cmake make python3 tmux bsdutils g++-mingw-w64-i686 googletest icoutils

# 32-bit Wine comes from the i386 architecture. Its C library must be the
# very version the host runs: at any other, apt would upgrade the host's
# own libc6 to match, under every other test of the machine.
if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
    dpkg --add-architecture i386
    host_libc=$(dpkg-query -W -f='${Version}' libc6)
    install_missing wine32:i386 "libc6:i386=$host_libc"
fi

build=build-windows-i686
wine=/usr/lib/wine/wine
prefix="$PWD/$build/wine-prefix"

# The Wine prefix is made once, up front, rather than inside the first
# tests; its server is stopped when the step ends.
stop_wine() { WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
echo "making the Wine prefix"
bash cmake/wine_run.sh "$wine" "$prefix" wineboot >/dev/null 2>&1

bash scripts/test.sh windows-i686

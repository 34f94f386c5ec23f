#!/usr/bin/env bash
# The Windows builds, 64-bit (wine64) and 32-bit (wine32:i386), each
# cross-built with mingw-w64 and run with its whole suite under Wine: the
# platform-independent unit tests as Windows executables, the console
# platform on pipes and on a real console, the program in tmux and on
# pipes, its stop places, and its icon and version record read back from
# the .exe. Each build's time is printed after it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/install_missing.sh

# 32-bit Wine comes from the i386 architecture. Its C library must be the
# very version the host runs: at any other, apt would upgrade the host's
# own libc6 to match, under every other test of the machine.
install_wine32() {
    if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
        dpkg --add-architecture i386
        host_libc=$(dpkg-query -W -f='${Version}' libc6)
        install_missing wine32:i386 "libc6:i386=$host_libc"
    fi
}

# preset, the packages of its toolchain and its Wine
readonly BUILDS='
windows       g++-mingw-w64-x86-64  wine64
windows-i686  g++-mingw-w64-i686    wine32
'
while read -r preset compiler wine_package; do
    [ -n "$preset" ] || continue
    started=$SECONDS
    install_missing cmake make python3 tmux bsdutils googletest icoutils "$compiler"
    if [ "$wine_package" = wine32 ]; then install_wine32; else install_missing "$wine_package"; fi
    bash scripts/test.sh "$preset"
    echo "== $preset: $((SECONDS - started)) s"
done <<<"$BUILDS"

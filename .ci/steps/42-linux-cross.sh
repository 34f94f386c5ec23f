#!/usr/bin/env bash
# The Linux cross builds, each with its whole suite, every program of it
# run under qemu's user-mode emulator: preset, cross compiler (Debian's
# g++-<triplet>, which builds against the target's C library in
# /usr/<triplet>). Each build's time is printed after it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/install_missing.sh

readonly BUILDS='
linux-i686     g++-i686-linux-gnu
linux-aarch64  g++-aarch64-linux-gnu
linux-armhf    g++-arm-linux-gnueabihf
'
while read -r preset compiler; do
    [ -n "$preset" ] || continue
    started=$SECONDS
    install_missing cmake make python3 tmux googletest qemu-user "$compiler"
    bash scripts/test.sh "$preset"
    echo "== $preset: $((SECONDS - started)) s"
done <<<"$BUILDS"

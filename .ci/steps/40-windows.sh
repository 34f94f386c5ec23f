#!/usr/bin/env bash
# The Windows builds, 64-bit (wine64) and 32-bit (wine32:i386), each
# cross-built with mingw-w64 and run with its whole suite under Wine: the
# platform-independent unit tests as Windows executables, the console
# platform on pipes and on a real console, the program in tmux and on
# pipes, its stop places, and its icon and version record read back from
# the .exe. Each build's time is printed after it. The test command
# installs what each needs; the build makes its own Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/../.."

for preset in windows windows-i686; do
    started=$SECONDS
    bash scripts/test.sh "$preset"
    echo "== $preset: $((SECONDS - started)) s"
done

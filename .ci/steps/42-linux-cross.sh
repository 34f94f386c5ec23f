#!/usr/bin/env bash
# The Linux cross builds, each with its whole suite, every program of it
# run under qemu's user-mode emulator (the test command installs Debian's
# cross compiler g++-<triplet>, which builds against the target's C
# library in /usr/<triplet>, and qemu). Each build's time is printed
# after it.
set -euo pipefail
cd "$(dirname "$0")/../.."

for preset in linux-i686 linux-aarch64 linux-armhf; do
    started=$SECONDS
    bash scripts/test.sh "$preset"
    echo "== $preset: $((SECONDS - started)) s"
done

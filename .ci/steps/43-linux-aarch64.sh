#!/usr/bin/env bash
# The linux-aarch64 cross build (g++-aarch64-linux-gnu) and the whole suite on it,
# every program of it run under qemu's user-mode emulator.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/install_missing.sh
install_missing cmake make python3 tmux googletest qemu-user g++-aarch64-linux-gnu
bash scripts/test.sh linux-aarch64

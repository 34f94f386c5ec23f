#!/usr/bin/env bash
# The linux-armhf cross build (g++-arm-linux-gnueabihf) and the whole suite on it,
# every program of it run under qemu's user-mode emulator.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/install_missing.sh
install_missing cmake make python3 tmux googletest qemu-user g++-arm-linux-gnueabihf
bash scripts/test.sh linux-armhf

#!/usr/bin/env bash
# The linux-i686 cross build (g++-i686-linux-gnu) and the whole suite on it,
# every program of it run under qemu's user-mode emulator.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/install_missing.sh
install_missing cmake make python3 tmux googletest qemu-user g++-i686-linux-gnu
bash scripts/test.sh linux-i686

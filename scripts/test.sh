#!/usr/bin/env bash
# Builds the program with its tests and runs the whole suite: unit tests on
# the in-memory console and end-to-end tests of the real binary in tmux.
# Installs with apt-get whatever of that the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

# The GoogleTest headers and libraries, and whichever of the commands the
# build and the terminal tests run the machine lacks.
source scripts/install_missing.sh
packages=(libgtest-dev llvm)
for pair in cmake:cmake make:make g++:g++ tmux:tmux python3:python3; do
    command -v "${pair%%:*}" >/dev/null || packages+=("${pair#*:}")
done
install_missing "${packages[@]}"

build=${QV_BUILD_DIR:-build}
cmake -S . -B "$build" -DQV_WERROR="${QV_WERROR:-OFF}" ${QV_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

#!/usr/bin/env bash
# Builds the program with its tests and runs the whole suite: unit tests on
# the in-memory console and end-to-end tests of the real binary in tmux.
# bash scripts/test.sh [PRESET] builds the CMake preset named (default:
# "default", in build/; the CI runs the others too). Installs
# with apt-get whatever of that the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}

# The GoogleTest headers and libraries, and whichever of the commands the
# build and the terminal tests run the machine lacks.
source scripts/install_missing.sh
packages=(libgtest-dev)
for pair in cmake:cmake make:make g++:g++ tmux:tmux python3:python3; do
    command -v "${pair%%:*}" >/dev/null || packages+=("${pair#*:}")
done
install_missing "${packages[@]}"

cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"

#!/usr/bin/env bash
# Builds the program with its tests and runs the whole suite: unit tests on
# the in-memory console and end-to-end tests of the real binary in tmux.
# Installs with apt-get whatever of that the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

# Commands the build and the terminal tests run, with the package of each,
# and the GoogleTest headers and libraries.
missing=()
for pair in cmake:cmake make:make g++:g++ tmux:tmux python3:python3; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=${QV_BUILD_DIR:-build}
cmake -S . -B "$build" -DQV_WERROR="${QV_WERROR:-OFF}" ${QV_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

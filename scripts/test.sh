#!/usr/bin/env bash
# Builds the program with its tests and runs the whole suite: unit tests on
# the in-memory console and end-to-end tests of the real binary in tmux.
# Installs with apt-get whatever of that the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ libgtest-dev tmux)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=${QV_BUILD_DIR:-build}
cmake -S . -B "$build" -DQV_WERROR="${QV_WERROR:-OFF}" ${QV_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

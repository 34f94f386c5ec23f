#!/usr/bin/env bash
# Builds the program with its tests and runs the whole suite: unit tests on
# the in-memory console and the tests of the real program in tmux and on
# pipes. bash scripts/test.sh [PRESET] runs the workflow preset named
# (default: "default", in build/; the CI runs the others too): configure,
# build, test. Installs with apt-get whatever of that the machine lacks,
# which needs root. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL
# set how many jobs and tests run at once; the number of processors by
# default.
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
# The coverage build's report is gcovr's.
if [ "$preset" = coverage ]; then
    packages+=(gcovr)
fi
install_missing "${packages[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset "$preset"

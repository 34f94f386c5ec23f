#!/usr/bin/env bash
# The program under valgrind's memcheck, on a build without sanitizers: a
# scripted terminal run in tmux through the information page, the line
# editor's keys and a result, and a piped run that ends in a run-time stop.
# Any error or definite leak makes valgrind end with status 1.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/install_missing.sh
source scripts/preset_packages.sh
# shellcheck disable=SC2046 # a list of package names
install_missing valgrind $(preset_packages default)

# The suite's own build (the "default" preset, in build/, which has the
# tests and so needs GoogleTest), made by scripts/test.sh just before;
# built here if missing.
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target quorbistelmaventuro
# The screens' fixtures as the build writes them (the banner with its version).
QV_SCREENS_DIR=build/screens PYTHONPATH=tests python3 tests/faults/faults.py valgrind \
    build/quorbistelmaventuro

#!/usr/bin/env bash
# Configures, builds and tests one CMake preset: preset_suite.sh PRESET.
# Warnings are errors unless QV_WERROR says otherwise; the tests run in
# parallel, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
jobs=$(nproc)
cmake --preset "$preset" -DQV_WERROR="${QV_WERROR:-ON}" >/dev/null
cmake --build --preset "$preset" -j"$jobs"
ctest --preset "$preset" -j"$jobs"

#!/usr/bin/env bash
# Builds a preset and runs its tests: bash scripts/test.sh [PRESET] runs
# the workflow preset named (default: "default", in build/; every preset
# of CMakePresets.json has one): configure, build, test. It first installs
# with apt-get what that preset needs and the machine lacks
# (scripts/preset_packages.sh), which needs root. CMAKE_BUILD_PARALLEL_LEVEL
# and CTEST_PARALLEL_LEVEL set how many jobs and tests run at once; the
# number of processors by default.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}

source scripts/install_missing.sh
source scripts/preset_packages.sh
packages=$(preset_packages "$preset")
# shellcheck disable=SC2086 # a list of package names
install_missing $packages

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset "$preset"

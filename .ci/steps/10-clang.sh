#!/usr/bin/env bash
# The same build and suite with clang++, warnings as errors.
set -euo pipefail
if ! command -v clang++ >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang >/dev/null
fi
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DQV_WERROR=ON
cmake --build build-clang -j"$(nproc)"
ctest --test-dir build-clang --output-on-failure -j"$(nproc)"

#!/usr/bin/env bash
# The whole test suite again, on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer: any report ends the process that made it and
# so fails its test.
set -euo pipefail
cd "$(dirname "$0")/../.."

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
QV_BUILD_DIR=build-asan QV_CMAKE_ARGS="-DQV_SANITIZE=ON" bash scripts/test.sh

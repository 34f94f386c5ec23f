#!/usr/bin/env bash
# The whole test suite again, on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the "asan" preset, in build-asan): any report
# ends the process that made it and so fails its test.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/test.sh asan

#!/usr/bin/env bash
# The same build and suite with clang++ (the "clang" preset, in
# build-clang), warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/test.sh clang

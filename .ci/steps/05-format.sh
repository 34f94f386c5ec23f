#!/usr/bin/env bash
# Every C++ source is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/install_missing.sh
install_missing clang-format

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatting: all sources as .clang-format says"

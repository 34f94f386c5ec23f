#!/usr/bin/env bash
# Every C++ source is formatted as .clang-format says.
set -euo pipefail
if ! command -v clang-format >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-format >/dev/null
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatting: all sources as .clang-format says"

#!/usr/bin/env bash
# The linters CI runs, each on every file of its kind in the tree: C++
# formatting as .clang-format says, and the layers' includes (which folder
# may include which, scripts/check_layers.py). Installs whichever of them the machine
# lacks, as the test command does.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/install_missing.sh
install_missing clang-format python3 nodejs npm

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatting: all sources as .clang-format says"
python3 scripts/check_layers.py
# The page's JavaScript: prettier's formatting and eslint (web/package.json).
(cd web && npm run --silent lint)

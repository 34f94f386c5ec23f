#!/usr/bin/env bash
# The browser page: the program built to WebAssembly with Debian's
# emscripten from the "web" preset, warnings as errors, the page's npm
# packages from its lockfile, then the browser tests: headless Chromium on
# the site served from 127.0.0.1, keys typed one by one, the screen read
# back from the terminal.
set -euo pipefail
cd "$(dirname "$0")/../.."

(cd web && npm ci --no-audit --no-fund)
# One browser at a time (the web test preset's): the key-wait test
# measures the page's idle cost.
bash scripts/test.sh web
echo "site: $(find build-web/site -type f ! -name "*.gz" ! -name "*.br" -exec cat {} + | wc -c) bytes in $(find build-web/site -type f ! -name "*.gz" ! -name "*.br" | wc -l) files, with their .gz and .br beside them"
# The figures the download test prints: the site's files with their sizes
# raw and with gzip -9, and the first-prompt time under "Fast 4G".
ctest --preset web -R '^web\.download$' --verbose | grep -E '^[0-9]+: # (file|total|first|[A-Za-z-]+\.[a-z0-9]+ )'

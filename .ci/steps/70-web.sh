#!/usr/bin/env bash
# The browser page: the program built to WebAssembly with Debian's
# emscripten from the "web" preset, warnings as errors, the page's npm
# packages from its lockfile, then the browser tests: headless Chromium on
# the site served from 127.0.0.1, keys typed one by one, the screen read
# back from the terminal.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/install_missing.sh
install_missing cmake make emscripten chromium fonts-dejavu-core

(cd web && npm ci --no-audit --no-fund)
# One browser at a time (the web test preset's): the key-wait test
# measures the page's idle cost.
bash scripts/test.sh web
echo "site: $(du -sb build-web/site | cut -f1) bytes in $(find build-web/site -type f | wc -l) files"

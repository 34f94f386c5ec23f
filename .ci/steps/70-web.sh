#!/usr/bin/env bash
# The browser page: the program built to WebAssembly with Debian's
# emscripten from the "web" preset, warnings as errors, then the browser
# tests in Chromium, Firefox and WebKitGTK, one browser at a time: the site
# served from 127.0.0.1, keys typed one by one, the screen read back from
# the terminal. The test command installs everything, the page's npm
# packages too (the build runs npm ci).
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/test.sh web
# The figures the download test printed: the site's files with their sizes
# raw and with gzip -9, the bytes of a first visit, the first-prompt time
# under "Fast 4G", the layout shift and Lighthouse's score.
grep -E '^# (file|total|first|cumulative|Lighthouse|[A-Za-z0-9-]+\.[a-z0-9]+ )' build-web/Testing/Temporary/LastTest.log

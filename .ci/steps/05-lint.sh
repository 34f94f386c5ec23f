#!/usr/bin/env bash
# The linters, as the documented lint command runs them.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/lint.sh

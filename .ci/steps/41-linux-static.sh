#!/usr/bin/env bash
# The fully static x86-64 program (-static-pie) and the whole suite on it.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/test.sh linux-static

#!/usr/bin/env bash
# The performance figures that do not depend on timing: instructions
# (callgrind), write system calls and peak memory, each against its target
# with the small margin bench/measure.sh states, so that a change that makes
# the program slower fails here. Wall time is measured by bench/measure.sh
# alone, as it depends on the machine's load.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash bench/measure.sh --counts

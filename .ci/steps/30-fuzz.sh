#!/usr/bin/env bash
# A short run of every fuzz target, each from its seed corpus in
# fuzz/corpus/<target>/, under AddressSanitizer and UndefinedBehaviorSanitizer.
# Any finding fails the step; its input is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${QV_FUZZ_SECONDS:-60}
build="build-fuzz" # the "fuzz" preset's

bash scripts/test.sh fuzz

mkdir -p "$build/findings"
status=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    program="$build/fuzz/$target"
    if [ ! -x "$program" ]; then
        echo "$target: seed corpus without a built target"
        status=1
        continue
    fi
    # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
    scratch="$build/corpus/$target"
    mkdir -p "$scratch"
    log="$build/$target.log"
    if "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$scratch" "$seeds" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "$target: ${runs} executions, no finding"
    else
        echo "$target: FINDING"
        tail -n 60 "$log"
        status=1
    fi
done
for program in "$build"/fuzz/fuzz_*; do
    [ -x "$program" ] || continue
    target=$(basename "$program")
    if [ ! -d "fuzz/corpus/$target" ]; then
        echo "$target: no seed corpus in fuzz/corpus/$target"
        status=1
    fi
done
exit $status

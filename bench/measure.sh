#!/usr/bin/env bash
# Measures the whole program with public tools and sets each figure beside
# the same figure of a small system program measured in the same run:
#
#   piped run, answering 4 (no information page), 31, 12, 32767, Enter:
#     instructions (valgrind --tool=callgrind), peak memory (/usr/bin/time -v),
#     write system calls and bytes (strace), beside date -d 32767-12-31 +%A;
#     the same for the answer 1582, for the cost of a pass of the year loop;
#   run on a terminal (tmux), the same answers, then 5 seconds at the
#     closing prompt: CPU time and wake-ups from /proc, beside sleep 5;
#     write system calls of the whole terminal run;
#   the year loop in process: the Google Benchmark of compute_weekday
#     against a bare loop of the same passes.
#
# Prints PASS or FAIL against each target and exits with 1 when one fails.
# The program is built here, Release at -O2 without sanitizers, in
# build-bench (or QV_BENCH_BUILD_DIR). Installs with apt-get what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${QV_BENCH_BUILD_DIR:-build-bench}
program=$build/quorbistelmaventuro
benchmark=$build/bench/qv_weekday_bench

readonly LAST_YEAR=32767
readonly PASSES=$((LAST_YEAR - 1582)) # years counted for 31 December 32767
readonly WAIT_SECONDS=5
readonly WRITE_CALLS=write,writev,pwrite64,pwritev,pwritev2
reference=(date -d 32767-12-31 +%A)

# The targets.
readonly MAX_LOOP_INSTRUCTIONS=10 # a pass of the year loop
readonly MAX_RUN_RATIO=1.5        # instructions of the run against the reference's
readonly MAX_WAIT_TICKS=0         # CPU time while waiting for a key

build_release() {
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DQV_SANITIZE=OFF -DQV_TESTS=OFF -DQV_BENCH=ON >"$work/cmake.log" ||
        { cat "$work/cmake.log"; exit 1; }
    cmake --build "$build" --target quorbistelmaventuro qv_weekday_bench -j"$(nproc)" \
        >"$work/build.log" || { cat "$work/build.log"; exit 1; }
}

failures=0

# verdict NAME OK: prints the target's line and counts a failure.
verdict() {
    if [ "$2" = 1 ]; then
        printf '  %-58s PASS\n' "$1"
    else
        printf '  %-58s FAIL\n' "$1"
        failures=$((failures + 1))
    fi
}

# at_most A B: 1 when A <= B (decimal numbers).
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The keys of a run, as a pipe gives them: the opening choice, the date,
# and the closing key.
answers() { printf '4\n31\n12\n%s\n\n' "$1"; }

# expect_answer OUTPUT NAME: stops the measuring unless the run answered NAME.
expect_answer() {
    local output=$1 expected=$2
    if ! grep -qF "Giorno della settimana: $expected" "$output"; then
        echo "the run did not answer $expected; its output is in $output" >&2
        exit 1
    fi
}

# Instructions and calls of platform::flush, the end of every finished
# console operation, from a callgrind profile.
callgrind_total() { awk '/^totals:/ { print $2 }' "$1"; }
callgrind_calls() {
    awk -v name="$2" '
        /^cfn=/ { counted = index($0, name) > 0; next }
        /^calls=/ { if (counted) { split($0, field, /[= ]/); calls += field[2] } counted = 0 }
        END { print calls + 0 }' "$1"
}
# Instructions spent in the dynamic loader, the start-up every dynamically
# linked program pays before its main.
callgrind_loader() {
    callgrind_annotate --threshold=100 --inclusive=no "$1" 2>/dev/null |
        awk '/ld-linux/ { gsub(",", "", $1); sum += $1 } END { print sum + 0 }'
}

# profile NAME INPUT COMMAND...: a callgrind profile of COMMAND reading INPUT
# through a pipe and writing into one.
profile() {
    local name=$1 input=$2
    shift 2
    cat "$input" | valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
        --callgrind-out-file="$work/$name.callgrind" --log-file="$work/$name.valgrind" \
        "$@" | cat >"$work/$name.out"
}

# peak_memory INPUT COMMAND...: the largest of three maximum resident set
# sizes, in kB.
peak_memory() {
    local input=$1 run largest=0 size
    shift
    for run in 1 2 3; do
        cat "$input" | /usr/bin/time -v -o "$work/time.txt" "$@" | cat >/dev/null
        size=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        [ "$size" -gt "$largest" ] && largest=$size
    done
    echo "$largest"
}

# write_trace NAME INPUT COMMAND...: the write system calls of COMMAND.
write_trace() {
    local name=$1 input=$2
    shift 2
    cat "$input" | strace -qq -e trace="$WRITE_CALLS" -e signal=none -o "$work/$name.strace" \
        "$@" | cat >/dev/null
}
count_writes() { grep -cE "^($(tr , '|' <<<"$WRITE_CALLS"))\(" "$1" || true; }
bytes_written() {
    awk -v calls="^($(tr , '|' <<<"$WRITE_CALLS"))[(]" \
        '$0 ~ calls { n = $NF; if (n ~ /^[0-9]+$/) sum += n } END { print sum + 0 }' "$1"
}

measure_piped_runs() {
    answers "$LAST_YEAR" >"$work/last.in"
    answers 1582 >"$work/first.in"
    : >"$work/none.in"

    profile last "$work/last.in" "$program"
    expect_answer "$work/last.out" "Domenica"
    profile first "$work/first.in" "$program"
    expect_answer "$work/first.out" "Venerdi'"
    profile reference "$work/none.in" "${reference[@]}"

    local last first date loader date_loader per_pass flushes
    last=$(callgrind_total "$work/last.callgrind")
    first=$(callgrind_total "$work/first.callgrind")
    date=$(callgrind_total "$work/reference.callgrind")
    loader=$(callgrind_loader "$work/last.callgrind")
    date_loader=$(callgrind_loader "$work/reference.callgrind")
    per_pass=$(awk -v a="$last" -v b="$first" -v n="$PASSES" 'BEGIN { printf "%.2f", (a - b) / n }')
    flushes=$(callgrind_calls "$work/last.callgrind" "platform::flush()")

    echo "Piped run, answers 4, 31, 12, $LAST_YEAR (beside: ${reference[*]})"
    printf '  libraries the program loads: %s\n' \
        "$(readelf -d "$program" | awk -F'[][]' '/NEEDED/ { printf "%s ", $2 }')"
    echo "  instructions (callgrind)"
    printf '    program, 31/12/%s        %12s   of which dynamic loader %s\n' \
        "$LAST_YEAR" "$last" "$loader"
    printf '    program, 31/12/1582         %12s\n' "$first"
    printf '    date                        %12s   of which dynamic loader %s\n' "$date" \
        "$date_loader"
    printf '    year loop: (%s - %s) / %s = %s a pass\n' "$last" "$first" "$PASSES" "$per_pass"
    printf '    program / date: %s (31/12/1582: %s; the %s passes alone: %s)\n' \
        "$(ratio "$last" "$date")" "$(ratio "$first" "$date")" "$PASSES" \
        "$(ratio "$((last - first))" "$date")"
    verdict "year loop <= $MAX_LOOP_INSTRUCTIONS instructions a pass" \
        "$(at_most "$per_pass" "$MAX_LOOP_INSTRUCTIONS")"
    verdict "whole run <= $MAX_RUN_RATIO x the instructions of date" \
        "$(at_most "$last" "$(awk -v d="$date" -v r="$MAX_RUN_RATIO" 'BEGIN { print d * r }')")"

    local memory date_memory
    memory=$(peak_memory "$work/last.in" "$program")
    date_memory=$(peak_memory "$work/none.in" "${reference[@]}")
    echo "  peak memory (maximum resident set, largest of 3 runs)"
    printf '    program %s kB, date %s kB\n' "$memory" "$date_memory"
    verdict "peak memory <= date's" "$(at_most "$memory" "$date_memory")"

    write_trace last "$work/last.in" "$program"
    write_trace reference "$work/none.in" "${reference[@]}"
    local writes bytes date_writes date_bytes
    writes=$(count_writes "$work/last.strace")
    bytes=$(bytes_written "$work/last.strace")
    date_writes=$(count_writes "$work/reference.strace")
    date_bytes=$(bytes_written "$work/reference.strace")
    echo "  write system calls (strace)"
    printf '    program %s writes, %s bytes, %s finished console operations\n' \
        "$writes" "$bytes" "$flushes"
    printf '    date %s writes, %s bytes\n' "$date_writes" "$date_bytes"
    verdict "at most one write per finished console operation" \
        "$([ "$flushes" -gt 0 ] && at_most "$writes" "$flushes" || echo 0)"
}

# The terminal runs, each on a tmux server of its own, through the tests'
# tmux driver: pane VERB [ARGUMENTS...] on the pane in $work/pane. The
# interpreter is looked up once: a version manager's python3 may be a
# script that takes longer to start than the driver takes to act.
pane() {
    [ -n "${pane_python:-}" ] || pane_python=$(python3 -c 'import sys; print(sys.executable)')
    "$pane_python" tests/tmux_pane.py "$1" "$work/pane" "${@:2}"
}

# start_on_terminal COMMAND...: a new 80x25 terminal running COMMAND.
start_on_terminal() { pane start --columns 80 --rows 25 --locale C -- "$@"; }

# Types the answers at each prompt, as a user would, up to the closing prompt.
answer_on_terminal() {
    pane answer "per l'info." 4 "Giorno (gg):" 31 "Mese (in numeri - mm):" 12 \
        "Anno (aaaa):" "$LAST_YEAR"
    pane wait-for "Premi INVIO per uscire."
}

finish_on_terminal() {
    local ending
    pane keys Enter
    ending=$(pane wait-end)
    pane close
    if [ "$ending" != "exit 0" ]; then
        echo "the terminal run ended with $ending" >&2
        exit 1
    fi
}

# CPU ticks (utime + stime), run time in ns and context switches of a process.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
run_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
wakeups() {
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { sum += $2 } END { print sum }' \
        "/proc/$1/status"
}

measure_terminal_wait() {
    start_on_terminal "$program"
    answer_on_terminal
    local pid ticks0 ns0 wake0 ticks1 ns1 wake1
    pid=$(pane pid)
    pane wait-idle # the last echo drawn, the program waiting for the key
    ticks0=$(cpu_ticks "$pid")
    ns0=$(run_ns "$pid")
    wake0=$(wakeups "$pid")
    /usr/bin/time -f '%U %S %w %c' -o "$work/sleep.time" sleep "$WAIT_SECONDS" &
    local sleeper=$!
    sleep "$WAIT_SECONDS"
    ticks1=$(cpu_ticks "$pid")
    ns1=$(run_ns "$pid")
    wake1=$(wakeups "$pid")
    wait "$sleeper"
    finish_on_terminal

    local sleep_cpu sleep_wakeups
    sleep_cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/sleep.time")
    sleep_wakeups=$(awk '{ print $3 + $4 }' "$work/sleep.time")
    echo "Terminal run (tmux), ${WAIT_SECONDS} s at the closing prompt (beside: sleep $WAIT_SECONDS)"
    printf '    program: %s CPU ticks, %s us run time, %s wake-ups\n' \
        "$((ticks1 - ticks0))" "$(((ns1 - ns0) / 1000))" "$((wake1 - wake0))"
    printf '    sleep %s: %s s CPU, %s wake-ups in its whole life\n' "$WAIT_SECONDS" \
        "$sleep_cpu" "$sleep_wakeups"
    verdict "no CPU time while waiting for a key" \
        "$(at_most "$((ticks1 - ticks0))" "$MAX_WAIT_TICKS")"
    verdict "no more wake-ups while waiting than sleep $WAIT_SECONDS" \
        "$(at_most "$((wake1 - wake0))" "$sleep_wakeups")"
}

measure_terminal_writes() {
    start_on_terminal strace -qq -e trace="$WRITE_CALLS" -e signal=none -o "$work/tty.strace" \
        "$program"
    answer_on_terminal
    finish_on_terminal
    start_on_terminal valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
        --callgrind-out-file="$work/tty.callgrind" --log-file="$work/tty.valgrind" "$program"
    answer_on_terminal
    finish_on_terminal
    local writes bytes flushes
    writes=$(count_writes "$work/tty.strace")
    bytes=$(bytes_written "$work/tty.strace")
    flushes=$(callgrind_calls "$work/tty.callgrind" "platform::flush()")
    echo "Terminal run (tmux), the same answers: write system calls"
    printf '    program %s writes, %s bytes, %s finished console operations\n' \
        "$writes" "$bytes" "$flushes"
    verdict "at most one write per finished console operation" \
        "$([ "$flushes" -gt 0 ] && at_most "$writes" "$flushes" || echo 0)"
}

measure_loop_in_process() {
    echo "Year loop in process (Google Benchmark)"
    local status=0
    "$benchmark" --benchmark_min_time=0.2 >"$work/benchmark.out" 2>"$work/benchmark.err" ||
        status=$?
    sed -n '/^fastest of/,$p' "$work/benchmark.out" | sed 's/^/  /'
    if [ "$status" -gt 1 ]; then
        cat "$work/benchmark.out" "$work/benchmark.err"
    fi
    verdict "compute_weekday <= 1.5 x the bare loop a pass" "$([ "$status" = 0 ] && echo 1 || echo 0)"
}

work=$(mktemp -d)
cleanup() {
    [ ! -d "$work/pane" ] || pane close || true
    rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C

source scripts/install_missing.sh
install_missing cmake g++ valgrind strace time tmux python3 libbenchmark-dev
build_release
measure_piped_runs
echo
measure_terminal_writes
echo
measure_terminal_wait
echo
measure_loop_in_process
echo
if [ "$failures" -gt 0 ]; then
    echo "$failures target(s) missed"
    exit 1
fi
echo "every target met"

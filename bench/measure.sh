#!/usr/bin/env bash
# Measures the whole program with public tools and sets each figure beside
# the same figure of a small system program measured in the same run:
#
#   piped runs, answering 4 (no information page), 31, 12, the year, Enter,
#     of the program (dynamic, and linked static) and of
#     date -d 32767-12-31 +%A, each in the user's locale (LANG=C.UTF-8)
#     and in LC_ALL=C: instructions (valgrind --tool=callgrind), for the
#     years 32767 and 1582, whose difference is the year loop's cost; the
#     dynamic program beside date bound as it is, every import resolved at
#     start (LD_BIND_NOW=1, as the hardened program's BIND_NOW does), and
#     beside plain date; peak memory (/usr/bin/time -v);
#   write system calls and bytes (strace), of the piped run and of the
#     same run on a terminal (tmux);
#   wall time: hyperfine, without a shell, the same commands in rounds;
#   on a terminal, 5 seconds at the closing prompt: CPU time and wake-ups
#     from /proc, beside sleep 5;
#   the year loop in process: the Google Benchmark of compute_weekday
#     against a bare loop of the same passes.
#
# Every piped command runs in the same small environment (PATH, HOME and
# the locale alone), so that the counts are the same on every machine:
# each further variable costs every program's start-up, date's more than
# this program's, so that few variables are the hardest case for the
# ratios.
#
# Prints PASS or FAIL against each target and exits with 1 when one fails.
# Wall time is judged only on a quiet machine: where the load or the
# spread of the rounds says the run was noisy, its figures are printed
# with their spread and "not judged".
#
#   bench/measure.sh            every figure
#   bench/measure.sh --counts   only the figures that do not depend on
#                               timing (instructions, write calls, peak
#                               memory), each target allowed a margin of
#                               COUNT_MARGIN_PERCENT: the CI gate
#
# The programs are built here with the bench preset (Release at -O2,
# without sanitizers) in build-bench, and the static one with the
# linux-static preset (-static-pie, at -O2) in build-linux-static.
# Installs with apt-get what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=all
case "${1:-}" in
"") ;;
--counts) mode=counts ;;
*)
    echo "usage: bench/measure.sh [--counts]" >&2
    exit 2
    ;;
esac

build="build-bench"
static_build="build-linux-static"
program=$build/quorbistelmaventuro
static_program=$static_build/quorbistelmaventuro
benchmark=$build/bench/qv_weekday_bench
with_input=$build/bench/qv_with_input

readonly LAST_YEAR=32767
readonly PASSES=$((LAST_YEAR - 1582)) # years counted for 31 December 32767
readonly WAIT_SECONDS=5
readonly WRITE_CALLS=write,writev,pwrite64,pwritev,pwritev2
readonly USER_LOCALE=LANG=C.UTF-8
readonly C_LOCALE=LC_ALL=C
reference=(date -d 32767-12-31 +%A)

# The targets, all of them.
readonly MAX_LOOP_INSTRUCTIONS=8     # instructions a pass of the year loop
readonly MAX_STARTUP_RATIO=1.10      # 31/12/1582 in the user's locale against LC_ALL=C
readonly MAX_RUN_RATIO=1.15          # whole run, user's locale, against date with LD_BIND_NOW=1
readonly MAX_STATIC_RUN_RATIO=1.0    # the static program's whole run against date, user's locale
readonly MAX_STATIC_C_RUN_RATIO=2.0  # the same in LC_ALL=C
readonly MAX_WALL_RATIO=1.0          # median wall time against date's
readonly MAX_STATIC_WALL_RATIO=0.8   # the same, static
readonly MAX_WAIT_TICKS=0            # CPU time while waiting for a key
readonly MAX_LOOP_RATIO=1.25         # a pass of compute_weekday against the bare loop
# Callgrind counts a binary's instructions the same from run to run; from
# one machine to another the C library may pick other forms of its string
# functions. The CI gate allows that much.
readonly COUNT_MARGIN_PERCENT=2
# Wall time: rounds of hyperfine runs, each command's median in each round.
# A run is quiet, and judged, when the load average before it is below
# MAX_QUIET_LOAD and each command's medians stay within MAX_WALL_SPREAD
# of their middle value.
readonly WALL_ROUNDS=3
readonly WALL_RUNS=100
readonly WALL_WARMUP=30
readonly MAX_QUIET_LOAD=1.0
readonly MAX_WALL_SPREAD=0.05

# build PRESET TARGET...
build() {
    local preset=$1
    shift
    cmake --preset "$preset" >"$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
    cmake --build --preset "$preset" -j"$(nproc)" --target "$@" >"$work/build.log" ||
        { cat "$work/build.log"; exit 1; }
}
build_programs() {
    build bench quorbistelmaventuro qv_weekday_bench qv_with_input
    build linux-static quorbistelmaventuro
}

failures=0
ungated_failures=0

# verdict NAME OK [ungated]: prints the target's line and counts a failure;
# in the counts mode a target marked ungated, one this tree does not reach,
# is printed and not counted.
verdict() {
    if [ "$2" = 1 ]; then
        printf '  %-66s PASS\n' "$1"
    elif [ "$mode" = counts ] && [ "${3:-}" = ungated ]; then
        printf '  %-66s FAIL, not gated\n' "$1"
        ungated_failures=$((ungated_failures + 1))
    else
        printf '  %-66s FAIL\n' "$1"
        failures=$((failures + 1))
    fi
}

# at_most A B: 1 when A <= B (decimal numbers).
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# within_target FIGURE TARGET: at_most, with the margin of the counts mode.
within_target() {
    if [ "$mode" = counts ]; then
        at_most "$1" "$(awk -v t="$2" -v m="$COUNT_MARGIN_PERCENT" 'BEGIN { print t * (1 + m / 100) }')"
    else
        at_most "$1" "$2"
    fi
}
# check_ratio NAME A B TARGET [ungated]: the verdict on A / B <= TARGET.
check_ratio() {
    verdict "$1 <= $4" "$(within_target "$(ratio "$2" "$3")" "$4")" "${5:-}"
}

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

# in_environment [NAME=VALUE...] COMMAND...: COMMAND in the measuring
# environment, with the variables given.
in_environment() { env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$HOME" "$@"; }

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

# count NAME INPUT VARIABLES COMMAND...: the instructions of COMMAND reading
# INPUT through a pipe and writing into one, with the variables given (the
# locale, and any other, NAME=VALUE separated by spaces); the profile
# stays in NAME.
count() {
    local name=$1 input=$2 variables
    read -ra variables <<<"$3"
    shift 3
    # shellcheck disable=SC2002 # the input comes on a pipe, as in a piped run
    cat "$input" | in_environment "${variables[@]}" valgrind --tool=callgrind --compress-strings=no \
        --compress-pos=no --callgrind-out-file="$work/$name.callgrind" \
        --log-file="$work/$name.valgrind" "$@" | cat >"$work/$name.out"
    callgrind_total "$work/$name.callgrind"
}

# peak_memory INPUT COMMAND...: the largest of three maximum resident set
# sizes, in kB, in LC_ALL=C, where date maps no locale and so is lightest.
peak_memory() {
    local input=$1 largest=0 size
    shift
    for _ in 1 2 3; do
        # shellcheck disable=SC2002 # the input comes on a pipe, as in a piped run
        cat "$input" | in_environment "$C_LOCALE" /usr/bin/time -v -o "$work/time.txt" "$@" |
            cat >/dev/null
        size=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        [ "$size" -gt "$largest" ] && largest=$size
    done
    echo "$largest"
}

# write_trace NAME INPUT COMMAND...: the write system calls of COMMAND.
write_trace() {
    local name=$1 input=$2
    shift 2
    # shellcheck disable=SC2002 # the input comes on a pipe, as in a piped run
    cat "$input" | in_environment "$USER_LOCALE" strace -qq -e trace="$WRITE_CALLS" -e signal=none \
        -o "$work/$name.strace" "$@" | cat >/dev/null
}
count_writes() { grep -cE "^($(tr , '|' <<<"$WRITE_CALLS"))\(" "$1" || true; }
bytes_written() {
    awk -v calls="^($(tr , '|' <<<"$WRITE_CALLS"))[(]" \
        '$0 ~ calls { n = $NF; if (n ~ /^[0-9]+$/) sum += n } END { print sum + 0 }' "$1"
}

prepare_inputs() {
    answers "$LAST_YEAR" >"$work/last.in"
    answers 1582 >"$work/first.in"
    : >"$work/none.in"
}

measure_instructions() {
    local locale_name locale kind file
    declare -gA total
    for locale_name in user c; do
        locale=$USER_LOCALE
        [ "$locale_name" = c ] && locale=$C_LOCALE
        for kind in dynamic static; do
            file=$program
            [ "$kind" = static ] && file=$static_program
            total[$kind.last.$locale_name]=$(count "$kind.last.$locale_name" "$work/last.in" \
                "$locale" "$file")
            expect_answer "$work/$kind.last.$locale_name.out" "Domenica"
            total[$kind.first.$locale_name]=$(count "$kind.first.$locale_name" "$work/first.in" \
                "$locale" "$file")
            expect_answer "$work/$kind.first.$locale_name.out" "Venerdi'"
        done
        total[date.$locale_name]=$(count "date.$locale_name" "$work/none.in" "$locale" \
            "${reference[@]}")
        total[date_now.$locale_name]=$(count "date_now.$locale_name" "$work/none.in" \
            "$locale LD_BIND_NOW=1" "${reference[@]}")
    done

    local per_pass static_per_pass
    per_pass=$(awk -v a="${total[dynamic.last.user]}" -v b="${total[dynamic.first.user]}" \
        -v n="$PASSES" 'BEGIN { printf "%.2f", (a - b) / n }')
    static_per_pass=$(awk -v a="${total[static.last.user]}" -v b="${total[static.first.user]}" \
        -v n="$PASSES" 'BEGIN { printf "%.2f", (a - b) / n }')

    echo "Piped runs, answers 4, 31, 12, year (beside: ${reference[*]})"
    printf '  libraries the program loads: %s\n' \
        "$(readelf -d "$program" | awk -F'[][]' '/NEEDED/ { printf "%s ", $2 }')"
    echo "  instructions (callgrind)            $USER_LOCALE       $C_LOCALE"
    printf '    program, 31/12/%s            %12s %12s   dynamic loader %s\n' "$LAST_YEAR" \
        "${total[dynamic.last.user]}" "${total[dynamic.last.c]}" \
        "$(callgrind_loader "$work/dynamic.last.user.callgrind")"
    printf '    program, 31/12/1582             %12s %12s\n' "${total[dynamic.first.user]}" \
        "${total[dynamic.first.c]}"
    printf '    static program, 31/12/%s     %12s %12s\n' "$LAST_YEAR" \
        "${total[static.last.user]}" "${total[static.last.c]}"
    printf '    static program, 31/12/1582      %12s %12s\n' "${total[static.first.user]}" \
        "${total[static.first.c]}"
    printf '    date                            %12s %12s   dynamic loader %s\n' \
        "${total[date.user]}" "${total[date.c]}" \
        "$(callgrind_loader "$work/date.user.callgrind")"
    printf '    date, LD_BIND_NOW=1             %12s %12s   dynamic loader %s\n' \
        "${total[date_now.user]}" "${total[date_now.c]}" \
        "$(callgrind_loader "$work/date_now.user.callgrind")"
    printf '    year loop: (%s - %s) / %s = %s a pass (static program: %s)\n' \
        "${total[dynamic.last.user]}" "${total[dynamic.first.user]}" "$PASSES" "$per_pass" \
        "$static_per_pass"
    printf '    31/12/1582, %s / %s: %s (static program: %s)\n' "$USER_LOCALE" "$C_LOCALE" \
        "$(ratio "${total[dynamic.first.user]}" "${total[dynamic.first.c]}")" \
        "$(ratio "${total[static.first.user]}" "${total[static.first.c]}")"
    printf '    program / date with LD_BIND_NOW=1, %s: %s; %s: %s\n' "$USER_LOCALE" \
        "$(ratio "${total[dynamic.last.user]}" "${total[date_now.user]}")" "$C_LOCALE" \
        "$(ratio "${total[dynamic.last.c]}" "${total[date_now.c]}")"
    printf '    program / plain date, %s: %s; %s: %s\n' "$USER_LOCALE" \
        "$(ratio "${total[dynamic.last.user]}" "${total[date.user]}")" "$C_LOCALE" \
        "$(ratio "${total[dynamic.last.c]}" "${total[date.c]}")"
    printf '    static program / date, %s: %s; %s: %s\n' "$USER_LOCALE" \
        "$(ratio "${total[static.last.user]}" "${total[date.user]}")" "$C_LOCALE" \
        "$(ratio "${total[static.last.c]}" "${total[date.c]}")"
    local passes_user passes_c
    passes_user=$((${total[dynamic.last.user]} - ${total[dynamic.first.user]}))
    passes_c=$((${total[dynamic.last.c]} - ${total[dynamic.first.c]}))
    printf '    the %s passes alone / date, %s: %s; %s: %s\n' "$PASSES" "$USER_LOCALE" \
        "$(ratio "$passes_user" "${total[date.user]}")" "$C_LOCALE" "$(ratio "$passes_c" "${total[date.c]}")"

    verdict "year loop <= $MAX_LOOP_INSTRUCTIONS instructions a pass" \
        "$(within_target "$per_pass" "$MAX_LOOP_INSTRUCTIONS")"
    check_ratio "start-up, 31/12/1582, $USER_LOCALE / $C_LOCALE" "${total[dynamic.first.user]}" \
        "${total[dynamic.first.c]}" "$MAX_STARTUP_RATIO"
    check_ratio "whole run / date with LD_BIND_NOW=1, $USER_LOCALE" "${total[dynamic.last.user]}" \
        "${total[date_now.user]}" "$MAX_RUN_RATIO"
    check_ratio "static program's whole run / date, $USER_LOCALE" "${total[static.last.user]}" \
        "${total[date.user]}" "$MAX_STATIC_RUN_RATIO"
    # In LC_ALL=C date maps no locale and is at its lightest, and the year
    # loop's passes alone cost more than all of it (printed above).
    check_ratio "static program's whole run / date, $C_LOCALE" "${total[static.last.c]}" \
        "${total[date.c]}" "$MAX_STATIC_C_RUN_RATIO"
}

measure_memory() {
    local memory static_memory date_memory
    memory=$(peak_memory "$work/last.in" "$program")
    static_memory=$(peak_memory "$work/last.in" "$static_program")
    date_memory=$(peak_memory "$work/none.in" "${reference[@]}")
    echo "  peak memory (maximum resident set, largest of 3 runs, $C_LOCALE)"
    printf '    program %s kB, static program %s kB, date %s kB\n' "$memory" "$static_memory" \
        "$date_memory"
    verdict "peak memory <= date's" "$(within_target "$memory" "$date_memory")"
    verdict "static program's peak memory <= date's" \
        "$(within_target "$static_memory" "$date_memory")"
}

# One report of the write system calls: the piped run's, and in the full
# mode the same run's on a terminal, each against the finished console
# operations callgrind counted in a run of its own.
measure_writes() {
    write_trace last "$work/last.in" "$program"
    write_trace reference "$work/none.in" "${reference[@]}"
    echo "Write system calls (strace), the same answers"
    report_writes "piped run" "$work/last.strace" "$work/dynamic.last.user.callgrind"
    printf '    date: %s writes, %s bytes\n' "$(count_writes "$work/reference.strace")" \
        "$(bytes_written "$work/reference.strace")"
    if [ "$mode" = all ]; then
        trace_terminal_run
        report_writes "terminal run (tmux)" "$work/tty.strace" "$work/tty.callgrind"
    fi
}

# report_writes WHAT STRACE CALLGRIND: the writes of one run, and the
# verdict on them.
report_writes() {
    local what=$1 writes bytes flushes
    writes=$(count_writes "$2")
    bytes=$(bytes_written "$2")
    flushes=$(callgrind_calls "$3" "platform::flush()")
    printf '    %s: %s writes, %s bytes, %s finished console operations\n' "$what" "$writes" \
        "$bytes" "$flushes"
    verdict "$what: at most one write per finished console operation" \
        "$([ "$flushes" -gt 0 ] && at_most "$writes" "$flushes" || echo 0)"
}

# Wall time: every command through the same redirecting wrapper, which
# sets its locale, in the measuring environment, all of them in one
# hyperfine run.
# Wall time: every command through the same redirecting wrapper, which
# sets its locale, in the measuring environment, all of them in each of
# the hyperfine rounds, which the load of the machine may change.
measure_wall_time() {
    local commands=() locale kind load
    for locale in "$USER_LOCALE" "$C_LOCALE"; do
        for kind in program static date; do
            case $kind in
            program) set -- "$program" ;;
            static) set -- "$static_program" ;;
            date) set -- "${reference[@]}" ;;
            esac
            commands+=("$with_input $work/last.in $locale $*")
        done
    done
    load=$(cut -d' ' -f1 /proc/loadavg)
    local round
    for round in $(seq "$WALL_ROUNDS"); do
        in_environment hyperfine -N --style none --warmup "$WALL_WARMUP" --runs "$WALL_RUNS" \
            --export-json "$work/wall.$round.json" "${commands[@]}" >"$work/hyperfine.out" 2>&1 ||
            { cat "$work/hyperfine.out"; exit 1; }
    done
    # Each command's median of each round, in microseconds: the middle
    # one, the lowest and the highest, and the largest spread of them all.
    local figures
    mapfile -t figures < <(python3 -c '
import json, sys
rounds = [json.load(open(path))["results"] for path in sys.argv[1:]]
spread = 0
for command in range(len(rounds[0])):
    medians = sorted(results[command]["median"] * 1e6 for results in rounds)
    middle = medians[len(medians) // 2]
    spread = max(spread, (medians[-1] - medians[0]) / middle)
    print("%.1f %.0f-%.0f" % (middle, medians[0], medians[-1]))
print("%.3f" % spread)' "$work"/wall.*.json)
    local spread=${figures[6]} quiet=1
    [ "$(at_most "$load" "$MAX_QUIET_LOAD")" = 1 ] && [ "$(at_most "$spread" "$MAX_WALL_SPREAD")" = 1 ] ||
        quiet=0

    echo "Wall time (hyperfine -N, $WALL_ROUNDS rounds of $WALL_RUNS runs after $WALL_WARMUP;" \
        "the middle of the rounds' medians, and their range, in microseconds)"
    printf '    load average before: %s; largest spread of a command'"'"'s medians: %s\n' "$load" \
        "$(awk -v s="$spread" 'BEGIN { printf "%.1f %%", s * 100 }')"
    local index=0 base
    for locale in "$USER_LOCALE" "$C_LOCALE"; do
        base=$index
        printf '    %-12s program %s   static program %s   date %s\n' "$locale" \
            "${figures[base]% *} (${figures[base]#* })" "${figures[base + 1]% *} (${figures[base + 1]#* })" \
            "${figures[base + 2]% *} (${figures[base + 2]#* })"
        wall_verdict "median wall time / date's, $locale" "${figures[base]% *}" \
            "${figures[base + 2]% *}" "$MAX_WALL_RATIO" "$quiet"
        wall_verdict "static program's median wall time / date's, $locale" \
            "${figures[base + 1]% *}" "${figures[base + 2]% *}" "$MAX_STATIC_WALL_RATIO" "$quiet"
        index=$((index + 3))
    done
}

# wall_verdict NAME A B TARGET QUIET: the verdict on A / B <= TARGET on a
# quiet machine; on a noisy one the ratio alone.
wall_verdict() {
    if [ "$5" = 1 ]; then
        check_ratio "$1" "$2" "$3" "$4"
    else
        printf '  %-66s not judged: noisy\n' "$1 <= $4: $(ratio "$2" "$3")"
    fi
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
    sleep "$WAIT_SECONDS" # the interval measured, not a wait for something to happen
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

# The terminal run under strace, and again under callgrind for its
# finished console operations.
trace_terminal_run() {
    start_on_terminal strace -qq -e trace="$WRITE_CALLS" -e signal=none -o "$work/tty.strace" \
        "$program"
    answer_on_terminal
    finish_on_terminal
    start_on_terminal valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
        --callgrind-out-file="$work/tty.callgrind" --log-file="$work/tty.valgrind" "$program"
    answer_on_terminal
    finish_on_terminal
}

measure_loop_in_process() {
    echo "Year loop in process (Google Benchmark)"
    local status=0
    "$benchmark" --benchmark_min_time=0.2 --max_ratio_to_bare="$MAX_LOOP_RATIO" >"$work/benchmark.out" \
        2>"$work/benchmark.err" || status=$?
    # Its summary, the verdict line aside: the one below is measure.sh's.
    sed -n '/^fastest of/,$p' "$work/benchmark.out" | grep -v ' (target <= ' | sed 's/^/  /'
    if [ "$status" -gt 1 ]; then
        cat "$work/benchmark.out" "$work/benchmark.err"
    fi
    verdict "compute_weekday <= $MAX_LOOP_RATIO x the bare loop a pass ($(sed -n \
        's|^ *compute_weekday / bare loop *\([0-9.]*\).*|\1|p' "$work/benchmark.out"))" \
        "$([ "$status" = 0 ] && echo 1 || echo 0)"
}

work=$(mktemp -d)
cleanup() {
    [ ! -d "$work/pane" ] || pane close || true
    rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C

source scripts/install_missing.sh
install_missing cmake g++ valgrind strace time tmux libbenchmark-dev libgtest-dev hyperfine python3
build_programs
prepare_inputs
measure_instructions
measure_memory
echo
measure_writes
echo
if [ "$mode" = all ]; then
    measure_wall_time
    echo
    measure_terminal_wait
    echo
    measure_loop_in_process
    echo
fi
if [ "$failures" -gt 0 ]; then
    echo "$failures target(s) missed"
    exit 1
fi
if [ "$ungated_failures" -gt 0 ]; then
    echo "every gated target met; $ungated_failures target(s) out of reach, not gated"
else
    echo "every target met"
fi

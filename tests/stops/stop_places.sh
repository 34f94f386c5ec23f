#!/usr/bin/env bash
# Every stop the program can make, each run on pipes, and the place its
# report names, resolved in the program file:
#
#   stop_places.sh ADDR2LINE PROGRAM_FILE COMMAND...
#
# COMMAND... runs the program (the file itself, or a runner and the file).
# For each stop, `ADDR2LINE -f -i -e PROGRAM_FILE 0x<digits>` must print as
# its last (outermost) frame the function that ran the failed check, with
# the source line of that check; stops of one check share their place and
# different checks have different places.
set -euo pipefail
addr2line=$1
program_file=$2
shift 2
command=("$@")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | keys | status | file | function | its head | the check, first after the head
readonly STOPS='
choice     | 32768\n                | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
day        | 4\n40000\n             | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
month      | 4\n1\n-40000\n         | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
year       | 4\n1\n1\n99999\n       | 201 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_range16(
year_less_1| 4\n1\n1\n-32768\n      | 201 | calendar/weekday.cpp  | calendar::compute_weekday | compute_weekday(const   | check_range16(
day_number | 4\n32767\n12\n2000\n   | 201 | calendar/weekday.cpp  | calendar::day_number      | day_number(std::int16_t | check_range16(
stop_106   | 4\n1\n1x\n             | 106 | dialogue/dialogue.cpp | dialogue::read_number     | read_number() {         | check_io();
stop_100   | 4\n1\n                 | 100 | console/console.cpp   | console::edit_line        | edit_line() {           | run_time::stop(
'

failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}
trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# check_line FILE HEAD CHECK: the number of the first line holding CHECK
# after the line holding HEAD.
check_line() {
    awk -v head="$2" -v check="$3" \
        'index($0, head) { seen = 1; next } seen && index($0, check) { print NR; exit }' \
        "$source_dir/$1"
}

# The outermost frame of a place: "function file:line", the function's
# name with its namespace (but no anonymous one) and without parameters,
# and the file's path from the source tree.
outermost_frame() {
    "$addr2line" -f -i -e "$program_file" "0x$1" | tail -n 2 | c++filt |
        awk 'NR == 1 { name = $0; gsub(/\(anonymous namespace\)::/, "", name)
                     sub(/\(.*/, "", name) }
             NR == 2 { where = $1 }
             END { print name, where }'
}

declare -A place_of_check check_of_place
while IFS='|' read -r name keys status file function head check; do
    name=$(trim "$name")
    [ -n "$name" ] || continue
    keys=$(trim "$keys") status=$(trim "$status") file=$(trim "$file")
    function=$(trim "$function") head=$(trim "$head") check=$(trim "$check")

    set +e
    printf "$keys" | "${command[@]}" >"$work/$name.out" 2>"$work/$name.err"
    got_status=$?
    set -e
    report=$(tr -d '\r' <"$work/$name.out" | grep -o "Runtime error $status at \$[0-9A-F]\{8\}" || true)
    digits=${report##*$}
    if [ "$got_status" != "$status" ] || [ -z "$report" ]; then
        fail "$name" "exit status $got_status, output: $(tr -d '\r' <"$work/$name.out" | tail -n 4)"
        continue
    fi
    line=$(check_line "$file" "$head" "$check")
    read -r got_function got_where <<<"$(outermost_frame "$digits")"
    echo "$name: $report -> $got_function $got_where (expected $function $file:$line)"
    if [ "$got_function" != "$function" ]; then
        fail "$name" "outermost frame is $got_function, not $function"
    fi
    if [[ "$got_where" != */"$file:$line" ]]; then
        fail "$name" "place is $got_where, not the check at $file:$line"
    fi

    # One check, one place; another check, another place.
    key="$file:$line"
    if [ -n "${place_of_check[$key]:-}" ] && [ "${place_of_check[$key]}" != "$digits" ]; then
        fail "$name" "the check at $key named both $digits and ${place_of_check[$key]}"
    fi
    if [ -n "${check_of_place[$digits]:-}" ] && [ "${check_of_place[$digits]}" != "$key" ]; then
        fail "$name" "place $digits names both $key and ${check_of_place[$digits]}"
    fi
    place_of_check[$key]=$digits
    check_of_place[$digits]=$key
done <<<"$STOPS"

if [ "$failures" -gt 0 ]; then
    echo "$failures stop place(s) wrong"
    exit 1
fi
echo "every stop names the place of its own check"

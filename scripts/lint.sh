#!/usr/bin/env bash
# The linters CI runs, each on every file of its kind in the tree, each
# clean or with each exception stated where it stands (an inline
# suppression with its reason, or a check left out in the linter's own
# settings with its reason):
#
#   - formatting: clang-format on the C and C++ sources (.clang-format)
#   - layers: which folder may include which (scripts/check_layers.py)
#   - shellcheck on every shell script, the sourced ones too
#   - pyflakes on every Python file
#   - black on every Python file (its settings in pyproject.toml)
#   - cppcheck on every C and C++ source, GoogleTest's macros known to it
#   - clang-tidy on the program and its tests (.clang-tidy and
#     tests/.clang-tidy), on the compile database of the default build
#   - javascript: prettier's formatting and eslint on the page and its
#     tests (web/package.json, whose lint installs its npm packages)
#
# All of them run, and the status is 1 when one finds anything. Installs
# whichever of them the machine lacks, and what the default build needs
# for its compile database, as the test command does.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/install_missing.sh
source scripts/preset_packages.sh
# shellcheck disable=SC2046 # the table's packages, one word each
install_missing clang-format clang-tidy cppcheck shellcheck pyflakes3 black nodejs npm \
    $(preset_packages default)

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
work=$(mktemp -d /tmp/qv-lint.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=()

# lint NAME SUMMARY COMMAND...: runs a linter, its output kept; prints the
# summary when it is clean, and its output when it is not.
lint() {
    local name=$1 summary=$2
    shift 2
    if "$@" >"$work/$name.log" 2>&1; then
        echo "$name: $summary"
    else
        cat "$work/$name.log"
        echo "$name: FAILED"
        failed+=("$name")
    fi
}

mapfile -t cpp_sources < <(git ls-files '*.cpp' '*.h' '*.c')
mapfile -t python_sources < <(git ls-files '*.py')
# Every shell script: by its name, by its first line, or by the directive
# of a file that is only sourced.
mapfile -t shell_scripts < <(git ls-files -z | xargs -0 grep -lE \
    '^#!/(usr/)?bin/(env )?(ba)?sh|^# shellcheck shell=' -- | LC_ALL=C sort)

lint formatting "${#cpp_sources[@]} sources as .clang-format says" \
    clang-format --dry-run -Werror "${cpp_sources[@]}"
lint layers "every include within its layer's bounds" python3 scripts/check_layers.py
lint shellcheck "${#shell_scripts[@]} scripts clean" shellcheck -x "${shell_scripts[@]}"
lint pyflakes "${#python_sources[@]} files clean" pyflakes3 "${python_sources[@]}"
lint black "${#python_sources[@]} files as pyproject.toml says" \
    black --check --quiet "${python_sources[@]}"

# Plain loops are the code's own style, where cppcheck would have an
# algorithm of the standard library (useStlAlgorithm).
cppcheck_c() {
    cppcheck -q -j "$jobs" --enable=warning,style,performance,portability --inline-suppr \
        --suppress=useStlAlgorithm --error-exitcode=1 "$@"
}
mapfile -t cpp_units < <(git ls-files '*.cpp')
mapfile -t c_units < <(git ls-files '*.c')
cppcheck_all() {
    cppcheck_c --std=c++20 --language=c++ --library=googletest -I . -DQV_SCREENS_DIR='""' \
        "${cpp_units[@]}" &&
        cppcheck_c --std=c11 --language=c "${c_units[@]}"
}
lint cppcheck "$((${#cpp_units[@]} + ${#c_units[@]})) sources clean" cppcheck_all

# The compile database of the default build, with the one header its build
# writes, less the flags for GCC alone that clang does not know.
clang_tidy() {
    cmake --preset default -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    cmake --build --preset default --target qv_windows1252_table >/dev/null
    sed -E 's/ -fno-tree-tail-merge| -fno-crossjumping//g' build/compile_commands.json \
        >"$work/compile_commands.json"
    run-clang-tidy -quiet -j "$jobs" -p "$work" "$PWD/(calendar|console|dialogue|platform|terminal|tests)/"
}
lint clang-tidy "the program and its tests clean as .clang-tidy says" clang_tidy

# The page's JavaScript: prettier's formatting and eslint (web/package.json).
javascript() { (cd web && npm run --silent lint); }
lint javascript "the page and its tests as prettier and eslint say" javascript

if [ ${#failed[@]} -gt 0 ]; then
    echo "lint: FAILED: ${failed[*]}"
    exit 1
fi
echo "lint: all clean"

#!/usr/bin/env bash
# The release artefacts are reproducible without being told how: the
# committed tree cloned twice, every artefact built in each clone
# (packaging/build_release.sh) with no SOURCE_DATE_EPOCH in the
# environment, the second build with everything below varied at once,
# and the two sets compared byte for byte; diffoscope shows what differs
# in any artefact that does.
#
#   variation     first build              second build
#   build path    one/                     two/in/a/deeper/directory/
#   time          now                      400 days on (faketime)
#   umask         0022                     0002
#   time zone     Etc/GMT+12 (UTC-12)      Pacific/Kiritimati (UTC+14)
#   locale        C.UTF-8                  fr_FR.UTF-8 (its tools' messages in French)
#   hostname      the host's               another one (unshare --uts)
#   file order    the file system's        shuffled (disorderfs)
#
#   packaging/check_reproducible.sh [PRESET...]   (build_release.sh's; default: all)
#
# Needs root (the name space, the FUSE mount). Installs with apt-get what
# it needs besides what the release build installs.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/install_missing.sh
install_missing git faketime disorderfs locales tzdata

unset SOURCE_DATE_EPOCH
work=$(mktemp -d /tmp/qv-reproducible.XXXXXX)
first=$work/one
second=$work/two/in/a/deeper/directory
shuffled=$work/two-as-stored
cleanup() {
    mountpoint -q "$second" && fusermount -u "$second"
    rm -rf "$work"
}
trap cleanup EXIT

# The second build's locale, made in a folder of its own: the system's
# locales stay as they are.
locales=$work/locales
mkdir -p "$locales"
localedef -i fr_FR -f UTF-8 "$locales/fr_FR.UTF-8"

# The two environments the release build is run in.
first_environment() {
    umask 0022
    export TZ=Etc/GMT+12 LANG=C.UTF-8 LC_ALL=C.UTF-8
    "$@"
}
second_environment() {
    umask 0002
    export LOCPATH=$locales TZ=Pacific/Kiritimati LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
    # The clock 400 days on; timeouts still measured by the real one.
    export FAKETIME_DONT_FAKE_MONOTONIC=1
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --uts bash -c 'hostname another-host-name && exec faketime -f +400d "$@"' - "$@"
}

presets=("$@")

# build NAME DIRECTORY ENVIRONMENT: the release build of the clone in
# DIRECTORY in that environment, its output in NAME.log.
build() {
    local name=$1 directory=$2 environment=$3 started=$SECONDS
    echo "reproducible: building the release artefacts in $directory"
    (cd "$directory" && "$environment" bash packaging/build_release.sh "${presets[@]}") >"$work/$name.log" 2>&1 ||
        { tail -n 80 "$work/$name.log"; echo "reproducible: the $name build failed"; exit 1; }
    echo "reproducible: the $name build took $((SECONDS - started)) s"
}

git clone --quiet --no-local "$PWD" "$first"
build first "$first" first_environment

# The second clone is built through disorderfs, which lists every
# directory in a new random order each time.
git clone --quiet --no-local "$PWD" "$shuffled"
mkdir -p "$second"
disorderfs --shuffle-dirents=yes --quiet "$shuffled" "$second"
build second "$second" second_environment

echo "reproducible: what the second build saw"
(
    # shellcheck disable=SC2016 # expanded by the inner shell, in the second build's environment
    second_environment sh -c 'echo "  hostname $(hostname), umask $(umask), TZ=$TZ, LC_ALL=$LC_ALL, $(date +%Y-%m-%d) by its clock"'
    # shellcheck disable=SC2012 # the order ls -f gives is what is shown
    cd "$second" && echo "  the top directory listed as: $(ls -f | head -n 6 | tr '\n' ' ')"
)

dist_one=$first/build-release/dist
dist_two=$second/build-release/dist
# shellcheck disable=SC2012 # the artefacts' names are plain words
if ! diff <(cd "$dist_one" && ls) <(cd "$dist_two" && ls); then
    echo "reproducible: the two builds made different files"
    exit 1
fi
different=()
for file in "$dist_one"/*; do
    name=$(basename "$file")
    if cmp -s "$file" "$dist_two/$name"; then
        echo "reproducible: identical  $(sha256sum <"$file" | cut -c1-16)  $name"
    else
        echo "reproducible: DIFFERENT  $name"
        different+=("$name")
    fi
done
if [ ${#different[@]} -gt 0 ]; then
    install_missing --no-install-recommends diffoscope-minimal unzip xz-utils
    for name in "${different[@]}"; do
        echo "reproducible: diffoscope $name"
        diffoscope --text - "$dist_one/$name" "$dist_two/$name" | head -n 200 || true
    done
    # shellcheck disable=SC2012 # the artefacts' names are plain words
    echo "reproducible: ${#different[@]} of $(ls "$dist_one" | wc -l) artefacts differ between the two builds"
    exit 1
fi
# shellcheck disable=SC2012 # the artefacts' names are plain words
echo "reproducible: all $(ls "$dist_one" | wc -l) artefacts identical in both builds"

#!/usr/bin/env bash
# The release artefacts are reproducible without being told how: the
# committed tree cloned into two directories of different paths, every
# artefact built in each (packaging/build_release.sh) with no
# SOURCE_DATE_EPOCH in the environment, at two different times, and the
# two sets compared byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/install_missing.sh
install_missing cmake make g++ gzip dpkg-dev git g++-mingw-w64-x86-64-posix g++-mingw-w64-i686 \
    g++-i686-linux-gnu g++-aarch64-linux-gnu g++-arm-linux-gnueabihf python3

unset SOURCE_DATE_EPOCH
work=$(mktemp -d /tmp/qv-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
copies=("$work/one" "$work/two/in/a/deeper/directory")
for copy in "${copies[@]}"; do
    git clone --quiet --no-local "$PWD" "$copy"
    echo "reproducible: building the release artefacts in $copy"
    (cd "$copy" && bash packaging/build_release.sh >"$work/$(basename "$copy").log" 2>&1) ||
        { cat "$work/$(basename "$copy").log"; exit 1; }
done

first=${copies[0]}/build-release/dist
second=${copies[1]}/build-release/dist
diff <(cd "$first" && ls) <(cd "$second" && ls) || { echo "reproducible: the two builds made different files"; exit 1; }
different=0
for file in "$first"/*; do
    if ! cmp -s "$file" "$second/$(basename "$file")"; then
        echo "reproducible: $(basename "$file") differs"
        different=$((different + 1))
    fi
done
for copy in "${copies[@]}"; do
    echo "reproducible: sha256sum in $copy/build-release/dist"
    (cd "$copy/build-release/dist" && sha256sum -- *) | sed 's/^/  /'
done
if [ "$different" -gt 0 ]; then
    echo "reproducible: $different artefact(s) differ between the two builds"
    exit 1
fi
echo "reproducible: all $(ls "$first" | wc -l) files identical in both builds"

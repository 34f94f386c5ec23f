#!/usr/bin/env bash
# Builds every release artefact of the tree, Release and without tests,
# each build in build-release/<preset>, and gathers them with their
# checksums in build-release/dist:
#
#   the Debian packages and their -dbgsym packages, for amd64 (the
#     "package" preset), i386, arm64 and armhf;
#   the static program's tarball and its -debug tarball;
#   the 64-bit and 32-bit Windows zips and their -debug zips;
#   SHA256SUMS over all of them.
#
# Time stamps come from SOURCE_DATE_EPOCH, or from the last commit when it
# is not set (packaging/cpack_project.cmake), and no build path reaches an
# artefact: the same commit gives the same bytes in any directory, at any
# time (.ci/steps/55-reproducible.sh compares two builds).
#
#   packaging/build_release.sh [PRESET...]   (default: all seven)
set -euo pipefail
cd "$(dirname "$0")/.."

readonly ALL_PRESETS=(package linux-i686 linux-aarch64 linux-armhf linux-static windows windows-i686)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=("${ALL_PRESETS[@]}")
root=build-release
dist=$root/dist
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

# The generator CPack runs for each kind of build.
generator_of() {
    case $1 in
    linux-static) echo TGZ ;;
    windows | windows-i686) echo ZIP ;;
    *) echo DEB ;;
    esac
}

rm -rf "$dist"
mkdir -p "$dist"
for preset in "${presets[@]}"; do
    dir=$root/$preset
    echo "release: $preset"
    cmake --preset "$preset" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQV_BENCH=OFF -DQV_PACKAGING=ON \
        >"$root/$preset.configure.log" || { cat "$root/$preset.configure.log"; exit 1; }
    cmake --build "$dir" -j"$jobs" --target qv_release >"$root/$preset.build.log" ||
        { cat "$root/$preset.build.log"; exit 1; }
    rm -f "$dir"/*.deb "$dir"/*.tar.gz "$dir"/*.zip
    (cd "$dir" && cpack -G "$(generator_of "$preset")" >cpack.log) || { cat "$dir/cpack.log"; exit 1; }
    shopt -s nullglob
    made=("$dir"/*.deb "$dir"/*.tar.gz "$dir"/*.zip)
    shopt -u nullglob
    [ ${#made[@]} -eq 2 ] || { echo "release: $preset made ${made[*]:-nothing}, not two files" >&2; exit 1; }
    cp "${made[@]}" "$dist"/
done
(cd "$dist" && LC_ALL=C ls | grep -v '^SHA256SUMS$' | xargs sha256sum >SHA256SUMS)
echo "release: $dist"
cat "$dist/SHA256SUMS"

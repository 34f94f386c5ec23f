#!/usr/bin/env bash
# Builds every release artefact of the tree, Release and without tests,
# each build from an empty directory in build-release/<preset>, and
# gathers them with their checksums in build-release/dist:
#
#   the Debian packages and their -dbgsym packages, for amd64 (the
#     "package" preset), i386, arm64 and armhf;
#   the static program's tarball and its -debug tarball;
#   the 64-bit and 32-bit Windows zips and their -debug zips, and their
#     installers;
#   the page's site, as a tarball (the "web" preset);
#   the source archive: git archive of the commit built;
#   SHA256SUMS over all of them.
#
# The same commit gives the same bytes in any directory, at any time, on
# any host, under any umask, time zone and locale
# (.ci/steps/55-reproducible.sh varies them): time stamps come from
# SOURCE_DATE_EPOCH, or from the last commit when it is not set; no build
# path reaches an artefact; and the environment that would otherwise show
# is set here. Installs with apt-get what the builds need.
#
#   packaging/build_release.sh [PRESET...]   (default: all eight)
set -euo pipefail
cd "$(dirname "$0")/.."

# Files made 0644 and directories 0755 whatever the caller's umask; every
# time written as UTC (the zips' DOS times are local times); every tool
# whose output is read speaking the C locale.
umask 022
export TZ=UTC
export LC_ALL=C

readonly ALL_PRESETS=(package linux-i686 linux-aarch64 linux-armhf linux-static windows windows-i686 web)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=("${ALL_PRESETS[@]}")
root="build-release"
dist=$root/dist
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(($(nproc) < 8 ? $(nproc) : 8))}
package=$(sed -n 's/^set(QV_PACKAGE_NAME \(.*\))$/\1/p' packaging/packaging.cmake)
version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

source scripts/install_missing.sh
source scripts/preset_packages.sh
needed=(git gzip)
for preset in "${presets[@]}"; do
    read -ra packages <<<"$(preset_packages "$preset" build)"
    needed+=("${packages[@]}")
done
install_missing "${needed[@]}"

# One time for every artefact: the commit's, unless the caller set it.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --verify -q HEAD >/dev/null; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# The generator CPack runs for each kind of build.
generator_of() {
    case $1 in
    linux-static) echo TGZ ;;
    windows | windows-i686) echo 'ZIP;NSIS' ;;
    *) echo DEB ;;
    esac
}

# configure_and_build PRESET TARGET: the preset's release build in an
# empty build-release/PRESET, its logs beside it.
configure_and_build() {
    local preset=$1 target=$2 dir=$root/$1
    rm -rf "$dir"
    cmake --preset "$preset" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQV_BENCH=OFF \
        -DQV_PACKAGING=ON >"$root/$preset.configure.log" || { cat "$root/$preset.configure.log"; exit 1; }
    cmake --build "$dir" -j"$jobs" --target "$target" >"$root/$preset.build.log" ||
        { cat "$root/$preset.build.log"; exit 1; }
}

# A tarball as the same input always gives it: names sorted, one time,
# owner and group 0, no header but tar's own, gzip without name or time.
reproducible_tarball() {
    local output=$1 directory=$2 top=$3
    tar --create --format=gnu --sort=name --mtime="@${SOURCE_DATE_EPOCH:-0}" --owner=0 --group=0 \
        --numeric-owner --transform="s|^$(basename "$directory")|$top|" \
        -C "$(dirname "$directory")" "$(basename "$directory")" | gzip -9n >"$output"
}

release_packages() {
    local preset=$1 dir=$root/$1
    configure_and_build "$preset" qv_release
    (cd "$dir" && cpack -G "$(generator_of "$preset")" >cpack.log) || { cat "$dir/cpack.log"; exit 1; }
    shopt -s nullglob
    local made=("$dir"/*.deb "$dir"/*.tar.gz "$dir"/*.zip "$dir/$package"-*.exe)
    shopt -u nullglob
    # Two packages or archives; a Windows build's installer besides.
    local count=2
    case $preset in windows | windows-i686) count=3 ;; esac
    [ ${#made[@]} -eq $count ] || { echo "release: $preset made ${made[*]:-nothing}, not $count files" >&2; exit 1; }
    cp "${made[@]}" "$dist"/
}

release_site() {
    configure_and_build web qv_site
    reproducible_tarball "$dist/$package-$version-site.tar.gz" "$root/web/site" "$package-$version-site"
}

# The source of every artefact: the commit, as git archive writes it
# (each file's time the commit's). With changes not yet committed, the
# tracked files as they are, which the artefacts were built from (a
# commit that git stash create makes aside, touching nothing). A tree
# that is not a clone has no commit to give.
release_source() {
    if ! git rev-parse --verify -q HEAD >/dev/null; then
        echo "release: not a git clone, no source archive" >&2
        return
    fi
    local commit
    commit=$(git stash create)
    if [ -n "$commit" ]; then
        echo "release: the tree has changes not committed: the source archive holds them, and is not a commit's"
    else
        commit=HEAD
    fi
    git archive --format=tar --prefix="$package-$version/" "$commit" | gzip -9n >"$dist/$package-$version.tar.gz"
}

rm -rf "$root"
mkdir -p "$dist"
for preset in "${presets[@]}"; do
    echo "release: $preset"
    if [ "$preset" = web ]; then release_site; else release_packages "$preset"; fi
done
echo "release: source archive"
release_source
# (The glob is expanded before the redirection makes SHA256SUMS.)
(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "release: $dist"
cat "$dist/SHA256SUMS"

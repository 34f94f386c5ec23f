#!/usr/bin/env bash
# Builds every release artefact (packaging/build_release.sh) and checks
# them as a user meets them: their checksums; lintian on every Debian
# package; the amd64 package's contents and metadata, then the package and
# its -dbgsym package installed with dpkg, the installed program run on a
# scripted dialogue, every stop it can make resolved with the debug
# package to the function and line of its check, its manual page rendered
# by man, and both packages removed without a trace; the i386, arm64 and
# armhf packages unpacked and run under qemu, their stops resolved the
# same way; the static program's tarball and its -debug tarball; the
# Windows zips and their -debug zips, their stops resolved under Wine;
# the Windows installers under Wine, installed, run and uninstalled;
# and the protections of each of those seven programs
# (tests/release/hardening.py).
# Needs root for dpkg; the packages are removed again however the check
# ends.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every tool's output read here as the C locale writes it.
export LC_ALL=C

package=$(sed -n 's/^set(QV_PACKAGE_NAME \(.*\))$/\1/p' packaging/packaging.cmake)
version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
dist=build-release/dist
# What the amd64 build wrote: the fixtures with the version in the
# banner, the manual page.
amd64_build=build-release/package
export QV_SCREENS_DIR=$amd64_build/screens

scratch=$(mktemp -d /tmp/qv-package.XXXXXX)
installed_by_us=no

fail() {
    echo "package check: FAILED: $*" >&2
    exit 1
}

cleanup() {
    if [ "$installed_by_us" = yes ]; then
        dpkg -r "$package-dbgsym" "$package" >/dev/null || echo "package check: could not remove $package" >&2
    fi
    for prefix in "$scratch"/wine-*; do
        if [ -d "$prefix" ]; then
            WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# "mode owner path" per entry of a tar-style listing (dpkg -c, tar -tv),
# sorted by path.
normalized_listing() {
    awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3
}

# An expected listing with the debug file's build-id put in (XX/REST).
expected_listing() {
    local file=$1 build_id=$2
    sed "s|/XX/REST\.debug|/${build_id:0:2}/${build_id:2}.debug|; s|/XX/$|/${build_id:0:2}/|" "$file" |
        LC_ALL=C sort -k3
}

same_or_fail() {
    local what=$1 expected=$2 actual=$3
    diff -u "$expected" "$actual" >&2 || fail "$what differs from what is expected (- expected, + actual)"
}

# Byte for byte; a difference is shown with the control bytes made visible.
same_bytes_or_fail() {
    local what=$1 expected=$2 actual=$3
    cmp -s "$expected" "$actual" && return
    diff -u <(cat -A "$expected") <(cat -A "$actual") >&2 || true
    fail "$what differs from what is expected (- expected, + actual)"
}

# The build-id of an ELF program, in hexadecimal.
build_id_of() {
    readelf -n "$1" | sed -n 's/^\s*Build ID: \([0-9a-f]*\)$/\1/p'
}

# The dialogue runs the programs make, from the tests' table of runs
# (tests/screens/runs.txt, read by tests/fixtures.py): a full dialogue, and
# a day that is not a number. Their input, and their transcripts with the
# report's place masked.
fixtures() { python3 tests/fixtures.py "$@"; }
date_run=complete_screen
stop_run=stop_day_not_a_number

write_expected_transcripts() {
    fixtures input "$date_run" >"$scratch/date.in"
    fixtures transcript "$date_run" >"$scratch/date.expected"
    fixtures input "$stop_run" >"$scratch/stop.in"
    fixtures transcript "$stop_run" XXXXXXXX >"$scratch/stop.expected"
}

check_checksums() {
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the artefacts"
    local listed present
    listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)
    present=$(find "$dist" -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
    [ "$listed" = "$present" ] || fail "SHA256SUMS lists '$listed', the artefacts are '$present'"
}

# Every Debian package lintian-clean, informational and pedantic tags
# included; the overrides the package ships are the only ones.
check_lintian() {
    local deb
    for deb in "$dist"/*.deb; do
        lintian -I --pedantic "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian.err" ||
            { cat "$scratch/lintian.txt" "$scratch/lintian.err" >&2; fail "lintian failed on $deb"; }
        [ ! -s "$scratch/lintian.txt" ] || { cat "$scratch/lintian.txt" >&2; fail "lintian tags $deb"; }
        echo "package check: lintian -I --pedantic $(basename "$deb"): no tag"
    done
}

# check_deb_pair ARCHITECTURE: a program package and its debug package:
# metadata, contents, and the debug file named by the program's build-id.
# Leaves the program's build-id in $build_id, its unpacked tree in
# $scratch/ARCHITECTURE.
check_deb_pair() {
    local architecture=$1 deb debug_deb tree=$scratch/$1
    deb=$dist/${package}_${version}_${architecture}.deb
    debug_deb=$dist/${package}-dbgsym_${version}_${architecture}.deb
    { [ -f "$deb" ] && [ -f "$debug_deb" ]; } || fail "no $deb and $debug_deb"
    local field expected
    while IFS='=' read -r field expected; do
        [ "$(dpkg-deb -f "$deb" "$field")" = "$expected" ] ||
            fail "$deb: $field is '$(dpkg-deb -f "$deb" "$field")', expected '$expected'"
    done <<EOF
Package=$package
Version=$version
Architecture=$architecture
Section=utils
Priority=optional
Maintainer=$(sed -n 's/^Upstream-Contact: //p' packaging/copyright)
EOF
    dpkg-deb -f "$deb" Depends | grep -qx 'libc6 (>= [0-9.]*)' ||
        fail "$deb: Depends '$(dpkg-deb -f "$deb" Depends)' is not libc6 alone"
    [ "$(dpkg-deb -f "$debug_deb" Depends)" = "$package (= $version)" ] ||
        fail "$debug_deb: Depends is '$(dpkg-deb -f "$debug_deb" Depends)'"
    [ "$(dpkg-deb -f "$debug_deb" Section)" = debug ] || fail "$debug_deb: not in section debug"

    rm -rf "$tree"
    dpkg-deb -x "$deb" "$tree"
    dpkg-deb -x "$debug_deb" "$tree"
    build_id=$(build_id_of "$tree/usr/bin/$package")
    [ ${#build_id} = 40 ] || fail "$deb: the program has no build-id"
    dpkg -c "$deb" | normalized_listing >"$scratch/deb.txt"
    LC_ALL=C sort -k3 packaging/deb-contents.txt >"$scratch/deb-expected.txt"
    same_or_fail "dpkg -c $deb" "$scratch/deb-expected.txt" "$scratch/deb.txt"
    dpkg -c "$debug_deb" | normalized_listing >"$scratch/debug-deb.txt"
    expected_listing packaging/dbgsym-contents.txt "$build_id" >"$scratch/debug-deb-expected.txt"
    same_or_fail "dpkg -c $debug_deb" "$scratch/debug-deb-expected.txt" "$scratch/debug-deb.txt"

    # The program carries no debug information, no symbol table, no
    # .comment; its debug file has the same build-id.
    local sections
    sections=$(readelf -SW "$tree/usr/bin/$package")
    if grep -Eq '\.(debug_|symtab|comment)' <<<"$sections"; then
        fail "$deb: the program keeps $(grep -Eo '\.(debug_[a-z]*|symtab|comment)' <<<"$sections" | paste -sd ' ')"
    fi
    [ "$(build_id_of "$tree/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug")" = "$build_id" ] ||
        fail "$debug_deb: the debug file's build-id is not the program's"
}

# Compressed as Debian does (gzip -9n): maximum compression, neither file
# name nor time stamp in the header, the text unchanged inside.
check_compressed() {
    local file=$1 source=$2 header
    header=$(od -An -tu1 -N9 "$file" | tr -s ' ' | sed 's/^ //')
    [ "$header" = "31 139 8 0 0 0 0 0 2" ] || fail "$file: gzip header is '$header'"
    gzip -cd "$file" | cmp -s - "$source" || fail "$file: its text differs from $source"
}

check_documents() {
    local doc=$scratch/amd64/usr/share/doc/$package
    check_compressed "$scratch/amd64/usr/share/man/man1/$package.1.gz" "$amd64_build/$package.1"
    check_compressed "$doc/README.md.gz" README.md
    cmake -DINPUT=CHANGELOG.md -DOUTPUT="$scratch/changelog" -DPACKAGE="$package" \
        "-DMAINTAINER=$(dpkg-deb -f "$dist/${package}_${version}_amd64.deb" Maintainer)" \
        -P packaging/debian_changelog.cmake
    check_compressed "$doc/changelog.gz" "$scratch/changelog"
    # The changelog's newest entry is this version's.
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
        fail "the changelog's newest version is not $version"
}

# Which of the packages' paths exist, before installing and after removing.
existing_package_paths() {
    awk '{ print substr($3, 2) }' packaging/deb-contents.txt | while read -r path; do
        if [ -e "$path" ]; then echo "$path"; fi
    done
}

install_packages() {
    if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
        fail "$package is installed already; remove it first, the check leaves the system as it finds it"
    fi
    existing_package_paths >"$scratch/paths-before.txt"
    installed_by_us=yes
    dpkg -i "$dist/${package}_${version}_amd64.deb" "$dist/${package}-dbgsym_${version}_amd64.deb" >/dev/null
}

# run_transcripts WHAT COMMAND...: the full dialogue and the stopped one,
# run by COMMAND, against the expected transcripts.
run_transcripts() {
    local what=$1 status=0 places
    shift
    "$@" <"$scratch/date.in" >"$scratch/date.out" 2>"$scratch/date.err" || status=$?
    [ "$status" = 0 ] || fail "$what: a full dialogue ended with status $status"
    [ ! -s "$scratch/date.err" ] || fail "$what: the program wrote to standard error"
    same_bytes_or_fail "$what: transcript of a full dialogue" "$scratch/date.expected" "$scratch/date.out"

    status=0
    "$@" <"$scratch/stop.in" >"$scratch/stop.out" 2>"$scratch/stop.err" || status=$?
    [ "$status" = 106 ] || fail "$what: a day that is not a number ended with status $status"
    places=$(grep -aoE '\$[0-9A-F]{8}' "$scratch/stop.out" | sort -u | wc -l)
    [ "$places" = 1 ] || fail "$what: the stop report names $places different places"
    # shellcheck disable=SC2016 # the $ is the report's own, not an expansion
    sed -E 's/\$[0-9A-F]{8}/$XXXXXXXX/' "$scratch/stop.out" >"$scratch/stop.masked"
    same_bytes_or_fail "$what: transcript of a stopped dialogue" "$scratch/stop.expected" "$scratch/stop.masked"
}

# resolve_stops WHAT ADDR2LINE FILE PROGRAM [RUNNER...]: every stop
# PROGRAM can make, run by the runner if any, resolved with ADDR2LINE on
# FILE (a debug file, or a program that links to one) to the function and
# line of its check (tests/stops/stop_places.py).
resolve_stops() {
    local what=$1 addr2line=$2 file=$3
    shift 3
    PYTHONPATH=tests QV_ADDR2LINE=$addr2line QV_DEBUG_FILE=$file \
        python3 tests/stops/stop_places.py places "$@" >"$scratch/stops.txt" 2>&1 ||
        { cat "$scratch/stops.txt" >&2; fail "$what: the stops do not resolve to their checks"; }
    sed "s|^|package check: $what: |" "$scratch/stops.txt"
}

# hardening WHAT TRIPLET PROGRAM DEBUG: the protections of a shipped
# program, read with its toolchain's binutils (TRIPLET- prefixed, or the
# host's when empty).
hardening() {
    local what=$1 prefix=${2:+$2-} program=$3 debug=$4
    PYTHONPATH=tests QV_DEBUG=$debug QV_OBJDUMP=${prefix}objdump QV_NM=${prefix}nm \
        python3 tests/release/hardening.py hardening "$program" >"$scratch/hardening.txt" ||
        { cat "$scratch/hardening.txt" >&2; fail "$what: a protection is missing"; }
    sed "s|^hardening of .*|hardening of the $what:|" "$scratch/hardening.txt"
}

check_installed() {
    [ "$(command -v "$package")" = "/usr/bin/$package" ] || fail "$package is not on the PATH after dpkg -i"
    run_transcripts "installed program" "/usr/bin/$package"
    hardening "installed amd64 program" "" "/usr/bin/$package" /usr/lib/debug
    resolve_stops "installed program" addr2line "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" \
        "/usr/bin/$package"
}

check_manual_page() {
    local page=/usr/share/man/man1/$package.1.gz locale
    [ "$(man -w "$package")" = "$page" ] || fail "man -w $package gives '$(man -w "$package")'"
    for locale in C C.UTF-8; do
        LC_ALL=$locale man --warnings -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err"
        [ ! -s "$scratch/man.err" ] || fail "man ($locale) warns: $(cat "$scratch/man.err")"
        grep -q "^NOME" "$scratch/man.txt" || fail "man ($locale) rendered no NOME section"
    done
    groff -man -ww -z "$amd64_build/$package.1" 2>"$scratch/groff.err"
    [ ! -s "$scratch/groff.err" ] || fail "groff warns: $(cat "$scratch/groff.err")"
}

remove_packages() {
    dpkg -r "$package-dbgsym" "$package" >/dev/null
    installed_by_us=no
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the package is '$status'"
    [ ! -e "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
        fail "the debug file is left after dpkg -r"
    existing_package_paths >"$scratch/paths-after.txt"
    same_or_fail "paths left after dpkg -r" "$scratch/paths-before.txt" "$scratch/paths-after.txt"
}

# check_cross_debs ARCHITECTURE TRIPLET QEMU: a Linux cross build's
# packages, its program run under qemu and its stops resolved with the
# cross binutils' addr2line.
check_cross_debs() {
    local architecture=$1 triplet=$2 qemu=$3
    check_deb_pair "$architecture"
    local tree=$scratch/$architecture
    run_transcripts "$architecture package" "$qemu" -L "/usr/$triplet" "$tree/usr/bin/$package"
    hardening "$architecture program" "$triplet" "$tree/usr/bin/$package" "$tree/usr/lib/debug"
    resolve_stops "$architecture package" "$triplet-addr2line" \
        "$tree/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" \
        "$tree/usr/bin/$package" "$qemu" -L "/usr/$triplet"
}

# The static program's tarball and its -debug tarball, unpacked into one
# folder: their listing, no library needed, its run and its stops.
check_static_tarballs() {
    local top=$package-$version-linux-x86_64-static tree=$scratch/static
    { [ -f "$dist/$top.tar.gz" ] && [ -f "$dist/$top-debug.tar.gz" ]; } || fail "no $top tarballs"
    rm -rf "$tree"
    mkdir "$tree"
    tar -xzf "$dist/$top.tar.gz" -C "$tree"
    tar -xzf "$dist/$top-debug.tar.gz" -C "$tree"
    local program=$tree/$top/bin/$package
    build_id=$(build_id_of "$program")
    { tar -tvzf "$dist/$top.tar.gz"; tar -tvzf "$dist/$top-debug.tar.gz"; } |
        sed "s| $top/| |" | normalized_listing >"$scratch/static.txt"
    expected_listing packaging/tarball-contents.txt "$build_id" >"$scratch/static-expected.txt"
    same_or_fail "listing of the static tarballs" "$scratch/static-expected.txt" "$scratch/static.txt"
    if readelf -d "$program" | grep -q NEEDED; then
        fail "the static program needs a library"
    fi
    grep -q "$(dpkg-query -W -f='${source:Version}' libc6-dev)" "$tree/$top/share/doc/$package/GLIBC-NOTICE" ||
        fail "the C library's notice does not name the version linked in"
    grep -qF "$package-$version.tar.gz beside" "$tree/$top/share/doc/$package/GLIBC-NOTICE" ||
        fail "the C library's notice does not name the source archive"
    run_transcripts "static program" "$program"
    hardening "static program" "" "$program" "$tree/$top/lib/debug"
    resolve_stops "static program" addr2line "$tree/$top/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" \
        "$program"
}

# The text of a Windows text file (windows_text FILE): its UTF-8 byte-order
# mark and the CR of each line end taken off.
windows_text() {
    tail -c +4 "$1" | tr -d '\r'
}

# check_windows_texts FOLDER: the texts beside the program, as Notepad
# reads them: a UTF-8 byte-order mark, valid UTF-8, every line ended by
# CR LF; the licence that of the tree, the notice ending with the
# mingw-w64 runtime's copyright file as it is, the read-me of this version.
check_windows_texts() {
    local folder=$1 text file
    for text in README.txt LICENSE.txt MINGW-W64-NOTICE.txt; do
        file=$folder/$text
        [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$file has no UTF-8 byte-order mark"
        tail -c +4 "$file" | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "$file is not UTF-8"
        if LC_ALL=C grep -qv $'\r$' "$file" || [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" != 0a ]; then
            fail "$file has a line not ended by CR LF"
        fi
    done
    windows_text "$folder/LICENSE.txt" | cmp -s - LICENSE || fail "$folder/LICENSE.txt is not the program's licence"
    local notice=/usr/share/doc/mingw-w64-$2-dev/copyright
    windows_text "$folder/MINGW-W64-NOTICE.txt" | tail -n "$(wc -l <"$notice")" | cmp -s - "$notice" ||
        fail "$folder/MINGW-W64-NOTICE.txt does not end with $notice"
    [ "$(windows_text "$folder/README.txt" | head -n 1)" = "Quorbistelmaventuro $version" ] ||
        fail "$folder/README.txt does not name version $version"
    echo "package check: $(basename "$folder"): README.txt, LICENSE.txt and MINGW-W64-NOTICE.txt are Windows texts"
}

# check_windows_zips NAME TRIPLET WINE MINGW: a Windows zip and its -debug
# zip, unpacked into one folder: their listing, the texts beside the
# program (MINGW names the mingw-w64 runtime's package: x86-64 or i686),
# the DLLs the program needs, its run under Wine and its stops, resolved
# on the .exe, which links to its debug file beside it.
check_windows_zips() {
    local name=$1 triplet=$2 wine=$3 mingw=$4
    local top=$package-$version-$name tree=$scratch/$name prefix=$scratch/wine-$name
    { [ -f "$dist/$top.zip" ] && [ -f "$dist/$top-debug.zip" ]; } || fail "no $top zips"
    { unzip -Z1 "$dist/$top.zip"; unzip -Z1 "$dist/$top-debug.zip"; } | grep -v '/$' | LC_ALL=C sort \
        >"$scratch/zip.txt"
    printf "$top/%s\n" LICENSE.txt MINGW-W64-NOTICE.txt README.txt "$package.exe" "$package.debug" |
        LC_ALL=C sort >"$scratch/zip-expected.txt"
    same_or_fail "listing of the $name zips" "$scratch/zip-expected.txt" "$scratch/zip.txt"
    rm -rf "$tree"
    unzip -q "$dist/$top.zip" -d "$tree"
    unzip -q "$dist/$top-debug.zip" -d "$tree"
    check_windows_texts "$tree/$top" "$mingw"
    local program=$tree/$top/$package.exe
    "$triplet-objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' >"$scratch/dlls.txt"
    grep -qix 'kernel32.dll' "$scratch/dlls.txt" || fail "no DLL imports read from the $name program"
    if grep -Eiq 'libstdc|libgcc|libwinpthread|libssp' "$scratch/dlls.txt"; then
        fail "the $name program needs DLLs the zip lacks: $(tr '\n' ' ' <"$scratch/dlls.txt")"
    fi
    local runner=(bash cmake/wine_run.sh "$wine" "$prefix")
    "${runner[@]}"
    run_transcripts "$name program" "${runner[@]}" "$program"
    hardening "$name program" "$triplet" "$program" "$tree/$top/$package.debug"
    resolve_stops "$name program" "$triplet-addr2line" "$program" "$program" "${runner[@]}"
    check_relocated "$name" "$triplet" "$program" "${runner[@]}"
}

# check_windows_installer NAME WINE: a Windows installer under Wine, in a
# new prefix of its own: installed silently for the user and for all
# users, its files, shortcut and entry among the installed apps, the
# program started as the shortcut starts it on a console and on pipes,
# and uninstalled without a trace (tests/windows/installer_test.py).
check_windows_installer() {
    local name=$1 wine=$2 installer=$dist/$package-$version-$1.exe
    [ -f "$installer" ] || fail "no $installer"
    QV_VERSION=$version QV_LICENSE=$PWD/LICENSE PYTHONPATH=tests python3 tests/windows/installer_test.py \
        install_run_uninstall "$installer" "$wine" >"$scratch/installer.txt" 2>&1 ||
        { cat "$scratch/installer.txt" >&2; fail "the $name installer under Wine"; }
    sed "s|^|package check: $name installer: |" "$scratch/installer.txt"
}

# check_relocated NAME TRIPLET PROGRAM RUNNER...: the same stops with the
# program's image away from its preferred base (tests/windows/relocated_run.c
# maps it there, as randomisation would; Wine itself loads a program at its
# preferred base): each names the same place as at the preferred base, and
# resolves on the .exe to its check.
check_relocated() {
    local name=$1 triplet=$2 program=$3
    shift 3
    local runner=("$@") launcher=$scratch/relocated_run-$name.exe main status=0
    "$triplet-gcc" -O2 -Wall -Wextra -Werror tests/windows/relocated_run.c -o "$launcher" \
        -Wl,--image-base,0x10000000
    main=$("$triplet-nm" "${program%.exe}.debug" | awk '$3 == "main" || $3 == "_main" { print $1 }')
    [ -n "$main" ] || fail "$name: no main in the debug file"
    printf '4\n1\n1x\n' | "${runner[@]}" "$program" | tr -d '\r' >"$scratch/preferred.out" || true
    printf '4\n1\n1x\n' | "${runner[@]}" "$launcher" "$main" "$program" 2>"$scratch/relocated.err" |
        tr -d '\r' >"$scratch/relocated.out" || status=$?
    local at_preferred relocated loaded
    at_preferred=$(grep -o 'Runtime error 106 at \$[0-9A-F]\{8\}' "$scratch/preferred.out" || true)
    relocated=$(grep -o 'Runtime error 106 at \$[0-9A-F]\{8\}' "$scratch/relocated.out" || true)
    loaded=$(grep -o 'image at .*' "$scratch/relocated.err" || true)
    echo "package check: $name program, $loaded: '$relocated'; at its preferred base: '$at_preferred'"
    [ -n "$loaded" ] || fail "$name: the image was not relocated: $(cat "$scratch/relocated.err")"
    { [ -n "$relocated" ] && [ "$relocated" = "$at_preferred" ]; } ||
        fail "$name: relocated, the stop reports '$relocated' (status $status), at the preferred base '$at_preferred'"
    resolve_stops "$name program, relocated" "$triplet-addr2line" "$program" \
        "$program" "${runner[@]}" "$launcher" "$main"
}

# The source archive holds every file of the tree git tracks, under one
# folder named for the version; the static program's notice names it.
check_source_archive() {
    local archive=$dist/$package-$version.tar.gz
    [ -f "$archive" ] || fail "no source archive $archive"
    tar -tzf "$archive" | grep -v '/$' | sed "s|^$package-$version/||" | sort >"$scratch/source.txt"
    git ls-files | sort >"$scratch/source-expected.txt"
    same_or_fail "listing of the source archive" "$scratch/source-expected.txt" "$scratch/source.txt"
    echo "package check: $(basename "$archive"): the $(wc -l <"$scratch/source.txt") files git tracks"
}

# The site's tarball unpacks into one folder holding the site as built.
check_site_archive() {
    local top=$package-$version-site
    [ -f "$dist/$top.tar.gz" ] || fail "no site archive $dist/$top.tar.gz"
    rm -rf "$scratch/site"
    mkdir "$scratch/site"
    tar -xzf "$dist/$top.tar.gz" -C "$scratch/site"
    [ "$(ls "$scratch/site")" = "$top" ] || fail "the site archive does not unpack into $top/"
    diff -r "build-release/web/site" "$scratch/site/$top" >&2 || fail "the site archive is not the site built"
    echo "package check: $top.tar.gz: the site, $(find "$scratch/site/$top" -type f | wc -l) files"
}

# The RPM recipe the build wrote, built by rpmbuild from the source archive
# (no dependency check: rpm does not manage this machine's packages); the
# program package and the -debuginfo package rpm's own find-debuginfo
# made, installed into a root of their own, the program run and read as
# the others.
check_rpm() {
    local top=$scratch/rpmbuild root=$scratch/rpm-root arch
    arch=$(rpm --eval '%{_arch}')
    mkdir -p "$top/SOURCES" "$root"
    cp "$dist/$package-$version.tar.gz" "$top/SOURCES/"
    local jobs=()
    [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || jobs=(--define "_smp_mflags -j$CMAKE_BUILD_PARALLEL_LEVEL")
    rpmbuild --nodeps --define "_topdir $top" "${jobs[@]}" -bb "$amd64_build/rpm-recipe" >"$scratch/rpmbuild.log" 2>&1 ||
        { tail -n 40 "$scratch/rpmbuild.log" >&2; fail "rpmbuild failed"; }
    local rpm=$top/RPMS/$arch/$package-$version-1.$arch.rpm
    local debuginfo=$top/RPMS/$arch/$package-debuginfo-$version-1.$arch.rpm
    { [ -f "$rpm" ] && [ -f "$debuginfo" ]; } || fail "rpmbuild made $(ls "$top/RPMS/$arch"), not $rpm and its -debuginfo"
    rpm --root "$root" --initdb
    rpm --root "$root" --nodeps --force-debian -i "$rpm" "$debuginfo"
    rpm --root "$root" -qa | sort | sed 's/^/package check: installed from RPM: /'
    local program=$root/usr/bin/$package
    if readelf -SW "$program" | grep -Eq '\.(debug_|symtab)'; then
        fail "the RPM's program keeps its debug information"
    fi
    build_id=$(build_id_of "$program")
    local debug=$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
    [ "$(build_id_of "$debug")" = "$build_id" ] || fail "the -debuginfo package has no debug file of the program"
    [ -f "$root/usr/share/man/man1/$package.1" ] || [ -f "$root/usr/share/man/man1/$package.1.gz" ] ||
        fail "the RPM installs no manual page"
    run_transcripts "RPM's program" "$program"
    hardening "RPM's program" "" "$program" "$debug"
    resolve_stops "RPM's program" addr2line "$debug" "$program"
}

source scripts/install_missing.sh
# Beside what the release build installs for itself: the tools that read
# and run its artefacts, and rpm's.
install_missing python3 dpkg-dev man-db groff-base unzip lintian qemu-user wine64 wine32:i386 \
    tmux icoutils rpm debugedit elfutils
bash packaging/build_release.sh
write_expected_transcripts
check_checksums
check_lintian
check_deb_pair amd64
check_documents
install_packages
check_installed
check_manual_page
remove_packages
check_cross_debs i386 i686-linux-gnu qemu-i386
check_cross_debs arm64 aarch64-linux-gnu qemu-aarch64
check_cross_debs armhf arm-linux-gnueabihf qemu-arm
check_static_tarballs
check_windows_zips win64 x86_64-w64-mingw32 /usr/lib/wine/wine64 x86-64
check_windows_zips win32 i686-w64-mingw32 /usr/lib/wine/wine i686
check_windows_installer win64 /usr/lib/wine/wine64
check_windows_installer win32 /usr/lib/wine/wine
check_source_archive
check_site_archive
check_rpm
echo "package check: all passed"

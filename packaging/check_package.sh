#!/usr/bin/env bash
# Builds the packages and checks them as a user would meet them: the
# install tree, the Debian package's contents and metadata, the tarball,
# then the package installed with dpkg, the installed program run on a
# scripted dialogue, its manual page rendered by man, and the package
# removed without a trace; then the Windows zip, from the Windows cross
# build of the "windows" preset (build-windows, made by the CI step before
# this one; built here when missing). Needs root for dpkg; the package is
# removed again however the check ends.
set -euo pipefail
cd "$(dirname "$0")/.."

package=quorbistelmaventuro
build=build-package          # the "package" preset's
windows_build=build-windows  # the "windows" preset's
expected_contents=packaging/deb-contents.txt

scratch=$(mktemp -d /tmp/qv-package.XXXXXX)
installed_by_us=no

fail() {
    echo "package check: FAILED: $*" >&2
    exit 1
}

cleanup() {
    if [ "$installed_by_us" = yes ]; then
        dpkg -r "$package" >/dev/null || echo "package check: could not remove $package" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# "mode owner path" per entry of a tar-style listing (dpkg -c, tar -tv),
# sorted by path.
normalized_listing() {
    awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3
}

# The expected listing with ./usr/ replaced by another root; the root
# itself is left out.
expected_under() {
    local root=$1
    grep -v ' \./usr/$' "$expected_contents" | sed "s| \./usr/| $root|" | LC_ALL=C sort -k3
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

build_packages() {
    cmake --preset package >/dev/null
    cmake --build --preset package -j"$(nproc)"
    rm -f "$build"/"$package"*.deb "$build"/"$package"*.tar.gz
    (cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    deb=$build/${package}_${version}_$(dpkg --print-architecture).deb
    tgz=$(ls "$build"/"$package"-"$version"-*.tar.gz)
    [ -f "$deb" ] || fail "no Debian package at $deb"
}

check_install_tree() {
    cmake --install "$build" --prefix "$scratch/tree" >/dev/null
    (cd "$scratch/tree" && find . -mindepth 1 \( -type d -printf '%p/\n' -o -printf '%p\n' \)) |
        LC_ALL=C sort >"$scratch/tree.txt"
    expected_under ./ | awk '{ print $3 }' >"$scratch/tree-expected.txt"
    same_or_fail "cmake --install tree" "$scratch/tree-expected.txt" "$scratch/tree.txt"
}

check_deb_contents() {
    dpkg -c "$deb" | normalized_listing >"$scratch/deb.txt"
    LC_ALL=C sort -k3 "$expected_contents" >"$scratch/deb-expected.txt"
    same_or_fail "dpkg -c" "$scratch/deb-expected.txt" "$scratch/deb.txt"
}

check_deb_metadata() {
    local field expected
    while IFS='=' read -r field expected; do
        [ "$(dpkg-deb -f "$deb" "$field")" = "$expected" ] ||
            fail "$field is '$(dpkg-deb -f "$deb" "$field")', expected '$expected'"
    done <<EOF
Package=$package
Version=$version
Section=utils
Priority=optional
Maintainer=Quorbistelmaventuro team
EOF
    # Computed by dpkg-shlibdeps from the program's own imports.
    dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' ||
        fail "Depends '$(dpkg-deb -f "$deb" Depends)' names no libc6 version"
}

# Compressed as Debian does (gzip -9n): maximum compression, neither file
# name nor time stamp in the header, the page's text unchanged inside.
check_manual_compression() {
    dpkg-deb -x "$deb" "$scratch/data"
    local page=$scratch/data/usr/share/man/man1/$package.1.gz header
    header=$(od -An -tu1 -N9 "$page" | tr -s ' ' | sed 's/^ //')
    [ "$header" = "31 139 8 0 0 0 0 0 2" ] || fail "manual page gzip header is '$header'"
    gzip -cd "$page" | cmp -s - "packaging/$package.1" || fail "manual page text differs"
}

check_tarball() {
    local top
    top=$(basename "$tgz" .tar.gz)
    tar -tvzf "$tgz" | normalized_listing >"$scratch/tgz.txt"
    expected_under "$top/" >"$scratch/tgz-expected.txt"
    same_or_fail "tar.gz listing" "$scratch/tgz-expected.txt" "$scratch/tgz.txt"
}

# Which of the package's paths exist, before installing and after removing.
existing_package_paths() {
    awk '{ print substr($3, 2) }' "$expected_contents" | while read -r path; do
        if [ -e "$path" ]; then echo "$path"; fi
    done
}

install_package() {
    if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
        fail "$package is installed already; remove it first, the check leaves the system as it finds it"
    fi
    existing_package_paths >"$scratch/paths-before.txt"
    installed_by_us=yes
    dpkg -i "$deb" >/dev/null
}

# The screen of a run up to the opening prompt, as the bytes a pipe gets.
banner() {
    cat <<'EOF'

     ---------------------------------
     |                                |
     |  QUORBISTELMAVENTURO v. 1.0.1  |
     |           x86 - 32bit          |
     |                                |
     ---------------------------------

   Realizzato dal team Quorbistelmaventuro nel 2026

Premere 4+INVIO per proseguire, 5+INVIO per l'info.
EOF
}

with_crlf() { sed 's/$/\r/'; }

# One scripted run of the installed program: the bytes on standard
# output, with the report's code place masked, and the exit status.
run_installed() {
    local input=$1 name=$2 status=0
    printf '%b' "$input" | /usr/bin/$package >"$scratch/$name.out" 2>"$scratch/$name.err" ||
        status=$?
    [ ! -s "$scratch/$name.err" ] || fail "$name: the program wrote to standard error"
    echo "$status" >"$scratch/$name.status"
}

check_transcript() {
    run_installed '4\n15\n10\n1582\n' date
    [ "$(cat "$scratch/date.status")" = 0 ] ||
        fail "a full dialogue ended with status $(cat "$scratch/date.status")"
    {
        banner
        cat <<'EOF'
4

Giorno (gg): 15
Mese (in numeri - mm): 10
Anno (aaaa): 1582
Giorno della settimana: Venerdi'

Premi INVIO per uscire.
EOF
    } | with_crlf >"$scratch/date.expected"
    same_bytes_or_fail "transcript of a full dialogue" "$scratch/date.expected" "$scratch/date.out"
}

# A day that is not a number: the stop report follows the echo of the
# typed line, both lines naming the same 8-digit place.
check_stop_report() {
    run_installed '4\nquindici\n' stop
    [ "$(cat "$scratch/stop.status")" = 106 ] ||
        fail "a day that is not a number ended with status $(cat "$scratch/stop.status")"
    local places
    places=$(grep -aoE '\$[0-9A-F]{8}' "$scratch/stop.out" | sort -u | wc -l)
    [ "$places" = 1 ] || fail "the stop report names $places different places"
    {
        banner
        cat <<'EOF'
4

Giorno (gg): quindici
Runtime error 106 at $XXXXXXXX
  $XXXXXXXX

EOF
    } | with_crlf >"$scratch/stop.expected"
    # shellcheck disable=SC2016 # the $ is the report's own, not an expansion
    sed -E 's/\$[0-9A-F]{8}/$XXXXXXXX/' "$scratch/stop.out" >"$scratch/stop.masked"
    same_bytes_or_fail "transcript of a stopped dialogue" "$scratch/stop.expected" "$scratch/stop.masked"
}

check_manual_page() {
    local page=/usr/share/man/man1/$package.1.gz locale
    [ "$(man -w "$package")" = "$page" ] || fail "man -w $package gives '$(man -w "$package")'"
    for locale in C C.UTF-8; do
        LC_ALL=$locale man --warnings -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err"
        [ ! -s "$scratch/man.err" ] || fail "man ($locale) warns: $(cat "$scratch/man.err")"
        grep -q "^NOME" "$scratch/man.txt" || fail "man ($locale) rendered no NOME section"
    done
    groff -man -ww -z "packaging/$package.1" 2>"$scratch/groff.err"
    [ ! -s "$scratch/groff.err" ] || fail "groff warns: $(cat "$scratch/groff.err")"
}

remove_package() {
    dpkg -r "$package" >/dev/null
    installed_by_us=no
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the package is '$status'"
    existing_package_paths >"$scratch/paths-after.txt"
    same_or_fail "paths left after dpkg -r" "$scratch/paths-before.txt" "$scratch/paths-after.txt"
}

# The zip holds the program and the README, and the program needs no
# DLL that the zip does not carry.
# check_windows_zip PRESET: the zip of that Windows preset's build.
check_windows_zip() {
    local preset=$1 windows_build=build-$1
    if [ ! -f "$windows_build/CMakeCache.txt" ]; then
        cmake --preset "$preset" >/dev/null
    fi
    cmake --build --preset "$preset" -j"$(nproc)" --target quorbistelmaventuro
    rm -f "$windows_build"/"$package"*.zip
    (cd "$windows_build" && cpack -G ZIP >/dev/null)
    local zip top objdump
    zip=$(ls "$windows_build"/"$package"-*.zip)
    echo "package check: $zip"
    top=$(basename "$zip" .zip)
    unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$scratch/zip.txt"
    printf '%s\n' "$top/README.md" "$top/$package.exe" | LC_ALL=C sort >"$scratch/zip-expected.txt"
    same_or_fail "zip listing" "$scratch/zip-expected.txt" "$scratch/zip.txt"
    rm -rf "$scratch/zip"
    unzip -q "$zip" -d "$scratch/zip"
    objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$windows_build/CMakeCache.txt")
    "$objdump" -p "$scratch/zip/$top/$package.exe" | sed -n 's/^\s*DLL Name: //p' >"$scratch/dlls.txt"
    grep -qix 'kernel32.dll' "$scratch/dlls.txt" || fail "no DLL imports read from the Windows program"
    if grep -Eiq 'libstdc|libgcc|libwinpthread' "$scratch/dlls.txt"; then
        fail "the Windows program needs DLLs the zip lacks: $(tr '\n' ' ' <"$scratch/dlls.txt")"
    fi
}

# The scripted dialogue of check_transcript, run by the program of an
# unpacked package, through the build's emulator when it has one.
check_unpacked_program() {
    local what=$1 program=$2 emulator=$3
    # shellcheck disable=SC2086 # the emulator is a command and its options
    printf '4\n15\n10\n1582\n' | $emulator "$program" >"$scratch/unpacked.out"
    same_bytes_or_fail "$what: transcript of a full dialogue" "$scratch/date.expected" "$scratch/unpacked.out"
}

# check_cross_deb PRESET ARCHITECTURE EMULATOR: the Debian package of a
# Linux cross build, its metadata and contents; its program unpacked and
# run under qemu.
check_cross_deb() {
    local preset=$1 architecture=$2 emulator=$3 dir=$build-$1 deb
    cmake --preset "$preset" -B "$dir" -DQV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" -j"$(nproc)" --target quorbistelmaventuro qv_manual
    rm -f "$dir"/"$package"*.deb
    (cd "$dir" && cpack -G DEB >/dev/null)
    deb=$dir/${package}_${version}_${architecture}.deb
    [ -f "$deb" ] || fail "no Debian package at $deb"
    echo "package check: $deb: $(dpkg-deb -f "$deb" Architecture), Depends: $(dpkg-deb -f "$deb" Depends)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "$deb: wrong architecture"
    dpkg-deb -f "$deb" Depends | grep -qx 'libc6 (>= [0-9.]*)' ||
        fail "$deb: Depends '$(dpkg-deb -f "$deb" Depends)' is not libc6 alone"
    dpkg -c "$deb" | normalized_listing >"$scratch/cross.txt"
    same_or_fail "dpkg -c $deb" "$scratch/deb-expected.txt" "$scratch/cross.txt"
    rm -rf "$scratch/cross"
    dpkg-deb -x "$deb" "$scratch/cross"
    check_unpacked_program "$deb" "$scratch/cross/usr/bin/$package" "$emulator"
}

# The static program's tarball: its listing, no library needed, and its run.
check_static_tarball() {
    local dir=$build-linux-static tgz top
    cmake --preset linux-static -B "$dir" -DQV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" -j"$(nproc)" --target quorbistelmaventuro qv_manual
    rm -f "$dir"/"$package"*.tar.gz
    (cd "$dir" && cpack -G TGZ >/dev/null)
    top=$package-$version-linux-x86_64-static
    tgz=$dir/$top.tar.gz
    [ -f "$tgz" ] || fail "no tarball at $tgz"
    echo "package check: $tgz"
    tar -tvzf "$tgz" | normalized_listing >"$scratch/static.txt"
    expected_under "$top/" >"$scratch/static-expected.txt"
    same_or_fail "tar.gz listing of $tgz" "$scratch/static-expected.txt" "$scratch/static.txt"
    rm -rf "$scratch/static"
    mkdir "$scratch/static"
    tar -xzf "$tgz" -C "$scratch/static"
    if readelf -d "$scratch/static/$top/bin/$package" | grep -q NEEDED; then
        fail "the static program needs a library"
    fi
    check_unpacked_program "$tgz" "$scratch/static/$top/bin/$package" ""
}

source scripts/install_missing.sh
# The Windows build needs GoogleTest's sources and Python 3 for its tests
# and icon, when it is made here.
install_missing cmake g++ make gzip dpkg-dev man-db groff-base unzip \
    g++-mingw-w64-x86-64-posix googletest python3 g++-mingw-w64-i686 qemu-user \
    g++-i686-linux-gnu g++-aarch64-linux-gnu g++-arm-linux-gnueabihf
build_packages
check_install_tree
check_deb_contents
check_deb_metadata
check_manual_compression
check_tarball
install_package
check_transcript
check_stop_report
check_manual_page
remove_package
check_windows_zip windows
check_windows_zip windows-i686
check_static_tarball
check_cross_deb linux-i686 i386 "qemu-i386 -L /usr/i686-linux-gnu"
check_cross_deb linux-aarch64 arm64 "qemu-aarch64 -L /usr/aarch64-linux-gnu"
check_cross_deb linux-armhf armhf "qemu-arm -L /usr/arm-linux-gnueabihf"
echo "package check: all passed"

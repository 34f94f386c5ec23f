# shellcheck shell=bash
# Sourced by the test command, the release build and the measurements:
# the Debian packages each preset needs, one table for every command that
# builds one. preset_packages PRESET [build] prints them, those its build
# needs and, without "build", those its tests need besides; it fails on a
# preset the table does not name.
#
# CMake and make are every preset's. A package also counts as present when
# a program of its name is on the PATH (a python3 or cmake of another
# origin); one of the i386 architecture brings that architecture and the
# host's own version of libc6:i386 with it (scripts/install_missing.sh).

# preset        | its build                                 | its tests, besides
readonly PRESET_PACKAGES='
default         | g++                                       | libgtest-dev python3 tmux xterm xvfb xdotool xfonts-base fonts-dejavu-core locales
asan            | g++                                       | libgtest-dev python3 tmux xterm xvfb xdotool xfonts-base fonts-dejavu-core locales
clang           | g++ clang                                 | libgtest-dev python3 tmux xterm xvfb xdotool xfonts-base fonts-dejavu-core locales
coverage        | g++                                       | libgtest-dev python3 tmux gcovr xterm xvfb xdotool xfonts-base fonts-dejavu-core locales
fuzz            | g++ clang libclang-rt-14-dev              |
linux-static    | g++ libc6-dev                             | libgtest-dev python3 tmux xterm xvfb xdotool xfonts-base fonts-dejavu-core locales
linux-i686      | g++-i686-linux-gnu                        | googletest python3 tmux qemu-user
linux-aarch64   | g++-aarch64-linux-gnu                     | googletest python3 tmux qemu-user
linux-armhf     | g++-arm-linux-gnueabihf                   | googletest python3 tmux qemu-user
windows         | g++-mingw-w64-x86-64-posix python3 nsis   | googletest tmux bsdutils icoutils wine64
windows-i686    | g++-mingw-w64-i686-posix python3 nsis     | googletest tmux bsdutils icoutils wine32:i386
web             | emscripten nodejs npm fonts-dejavu-core fonttools python3-brotli librsvg2-bin | chromium firefox-esr webkit2gtk-driver xvfb llvm
package         | g++ gzip dpkg-dev                         |
bench           | g++ libbenchmark-dev                      |
'

preset_packages() {
    local preset=$1 which=${2:-all} name build tests
    while IFS='|' read -r name build tests; do
        [ "${name// /}" = "$preset" ] || continue
        [ "$which" = build ] && tests=
        read -ra build <<<"$build"
        read -ra tests <<<"$tests"
        echo cmake make "${build[@]}" "${tests[@]}"
        return 0
    done <<<"$PRESET_PACKAGES"
    echo "no preset $preset in scripts/preset_packages.sh" >&2
    return 1
}

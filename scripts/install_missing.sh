# shellcheck shell=bash
# Sourced by the build, test and check scripts.
#
#   install_missing [--no-install-recommends] PACKAGE...
#
# installs with apt-get those of the named Debian packages that the machine
# lacks, and nothing when it has them all (with the option, as apt-get
# takes it, without the packages they recommend). A package counts as present
# when dpkg has it, or when a program of its name is on the PATH.
#
# A package of the i386 architecture (wine32:i386) adds that architecture
# first, and takes libc6:i386 at the very version of the host's libc6: at
# any other, apt would upgrade the host's own C library to match, under
# every other program of the machine.
install_missing() {
    local missing=() package options=()
    if [ "${1:-}" = --no-install-recommends ]; then
        options=("$1")
        shift
    fi
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 && continue
        [[ $package != *:* ]] && type -P "$package" >/dev/null && continue
        missing+=("$package")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [[ " ${missing[*]}" == *:i386* ]]; then
        dpkg --add-architecture i386
        missing+=("libc6:i386=$(dpkg-query -W -f='${Version}' libc6)")
    fi
    echo "installing: ${missing[*]}"
    # Other installs may be running beside this one: wait for dpkg's lock
    # rather than fail on it.
    local wait_for_lock=(-o DPkg::Lock::Timeout=1800)
    apt-get "${wait_for_lock[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}

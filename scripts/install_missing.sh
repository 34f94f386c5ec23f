# Sourced by the build, test and check scripts. install_missing PACKAGE...
# installs with apt-get those of the named Debian packages that the machine
# lacks, and nothing when it has them all.
install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "installing: ${missing[*]}"
    # Other installs may be running beside this one: wait for dpkg's lock
    # rather than fail on it.
    local wait_for_lock=(-o DPkg::Lock::Timeout=1800)
    apt-get "${wait_for_lock[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq "${missing[@]}" >/dev/null
}

#!/usr/bin/env bash
# The release artefacts as a user gets them (packaging/check_package.sh):
# builds them all, the eight Debian packages (the program and its -dbgsym
# package for amd64, i386, arm64 and armhf), the six archives (the static
# program's tarball and its -debug tarball, the 64-bit and 32-bit Windows
# zips and their -debug zips), the site's tarball and the source archive;
# checks their checksums and contents, lintian on every package, installs
# the amd64 packages and runs and reads the installed program and its
# manual page, then removes them; runs the other programs under qemu and
# Wine; and builds the RPM recipe from the source archive with rpmbuild and
# runs the program it installs.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash packaging/check_package.sh

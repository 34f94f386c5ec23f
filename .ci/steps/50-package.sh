#!/usr/bin/env bash
# The packages as a user gets them: builds the Debian package and the
# tarball, and the Windows zip from the Windows build, checks their
# contents, installs the package, runs and reads the installed program and
# its manual page, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash packaging/check_package.sh

#!/usr/bin/env bash
# The release artefacts are reproducible in any environment: two builds of
# every artefact from two clones, the second with its path, time, umask,
# time zone, locale, hostname and file order varied, compared byte for
# byte (packaging/check_reproducible.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash packaging/check_reproducible.sh

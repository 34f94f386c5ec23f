#!/usr/bin/env bash
# Checks that a Linux program loads no shared library but the C library:
# the NEEDED entries of its dynamic section, as readelf -d lists them, name
# libc.so.N and nothing else. A static program, with no dynamic section and
# so no NEEDED entry, passes. readelf reads ELF files of every architecture,
# so cross builds check their programs the same way.
#
# Usage: needed_libraries.sh PROGRAM [READELF]
set -euo pipefail

program=$1
readelf=${2:-readelf}

if ! "$readelf" -h "$program" >/dev/null; then
    echo "FAIL: $program is not an ELF file" >&2
    exit 1
fi
needed=$("$readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
others=$(grep -vxE 'libc\.so\.[0-9.]+' <<<"$needed" || true)
if [ -n "$others" ]; then
    echo "FAIL: $program needs libraries besides the C library: $(paste -sd ' ' <<<"$others")" >&2
    echo "readelf -d lists:" >&2
    "$readelf" -d "$program" | grep '(NEEDED)' >&2
    exit 1
fi
echo "PASS: $program needs ${needed:-no shared library}"

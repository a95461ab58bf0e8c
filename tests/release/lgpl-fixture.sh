#!/bin/sh
# The library check must refuse a program whose link map names libgcrypt.a
# (an excerpt of a real map from when the program linked it): a check that
# finds nothing would pass every program.
#   lgpl-fixture.sh LIBRARIES_PY EXE FIXTURE_MAP
set -u
out=$(python3 "$1" "$2" "$3" 2>&1)
rc=$?
echo "$out"
[ "$rc" = 1 ] || { echo "FAIL: status $rc, not 1"; exit 1; }
echo "$out" | grep -q "statically linked LGPL library: libgcrypt.a" || { echo "FAIL: libgcrypt.a not named"; exit 1; }
echo "$out" | grep -q "libstdc++.a" || { echo "FAIL: the map's other archives not listed"; exit 1; }
echo "LGPL archive refused"

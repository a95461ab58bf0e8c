#!/bin/sh
# Builds both targets and runs every test layer: native, sanitizers with the
# fuzz targets, the unit tests under ThreadSanitizer, and the Windows
# build under Wine. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export LANG="${LANG:-C.UTF-8}"
case "$LANG" in *UTF-8 | *utf8) ;; *) export LANG=C.UTF-8 ;; esac

status=0
for preset in native sanitize tsan windows; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
exit $status

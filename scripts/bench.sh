#!/bin/sh
# Builds the benchmarks (optimised, native) and prints their figures.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
for b in build/bench/tests/bench/bench_*; do
  [ -x "$b" ] && "$b"
done

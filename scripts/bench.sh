#!/bin/sh
# Builds the benchmarks (optimised, native) and prints their figures, the
# downloader's beside aria2c and curl; then the hero list with real icons,
# decoded by GDI+, in the Windows build under Wine.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
for b in build/bench/tests/bench/bench_*; do
  [ -x "$b" ] && "$b"
done
# Downloads on loopback: ours beside aria2c -x5 -s5 and curl (installs aria2 when missing).
scripts/bench-download.sh build/bench || echo "bench.sh: the download benchmark failed" >&2

# The demo game of 129 heroes (made once): its icons are real 120 x 120 PNGs.
demo=build/bench/demo-game
if [ ! -f "$demo/sj.edb" ]; then
  rm -rf "$demo"
  build/bench/tools/demo/skinhelper-demo "$demo/game" "$demo/sj.edb.new" --share-host 127.0.0.1:8080 \
    --applied 1,40,90 >/dev/null
  mv "$demo/sj.edb.new" "$demo/sj.edb"
fi
cmake --preset windows -B build/bench-windows -DSKINHELPER_BENCH=ON >/dev/null
cmake --build build/bench-windows --target bench_herolist bench_slide
wine_run=$(pwd)/build/bench-windows/wine-run
benches=$(pwd)/build/bench-windows/tests/bench
for bench in bench_herolist bench_slide; do
  (cd "$demo" && "$wine_run" "$benches/$bench.exe" game sj.edb)
done
# The window's first paint and first handled click while the maker's server never answers.
cmake --build build/bench-windows --target bench_startup
"$wine_run" "$benches/bench_startup.exe" 5 2000
WINEPREFIX=$(pwd)/build/bench-windows/wineprefix tests/wine/prefix.sh stop >/dev/null 2>&1 || true

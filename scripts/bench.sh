#!/bin/sh
# Builds the benchmarks (optimised, native) and prints their figures, the
# downloader's beside aria2c and curl; then, in the Windows build under Wine:
# the hero list with real icons decoded by GDI+, the skin panel's slide and
# the close button's time at 100 % and 150 %, and the start-up.
#   scripts/bench.sh          everything
#   scripts/bench.sh window   the window's figures only (slide and close)
# BENCH_WINDOWS_BUILD names another Windows build directory to use (one
# configured with -DSKINHELPER_BENCH=ON), such as build/windows.
set -eu
cd "$(dirname "$0")/.."
only=${1:-all}
scripts/install-deps.sh
cmake --preset bench >/dev/null
if [ "$only" = window ]; then
  cmake --build --preset bench --target skinhelper-demo
else
  cmake --build --preset bench
  for b in build/bench/tests/bench/bench_*; do
    [ -x "$b" ] && "$b"
  done
  # Downloads on loopback: ours beside aria2c -x5 -s5 and curl (installs aria2 when missing).
  scripts/bench-download.sh build/bench || echo "bench.sh: the download benchmark failed" >&2
fi

# The demo game of 129 heroes (made once): its icons are real 120 x 120 PNGs.
demo=build/bench/demo-game
if [ ! -f "$demo/sj.edb" ]; then
  rm -rf "$demo"
  build/bench/tools/demo/skinhelper-demo "$demo/game" "$demo/sj.edb.new" --share-host 127.0.0.1:8080 \
    --applied 1,40,90 >/dev/null
  mv "$demo/sj.edb.new" "$demo/sj.edb"
fi
windows=${BENCH_WINDOWS_BUILD:-build/bench-windows}
cmake --preset windows -B "$windows" -DSKINHELPER_BENCH=ON >/dev/null
cmake --build "$windows" --target bench_herolist bench_slide bench_startup skinhelper
windows=$(cd "$windows" && pwd)
wine_run=$windows/wine-run
benches=$windows/tests/bench
export WINEPREFIX="$windows/wineprefix"
# A screen on which the window fits whole at 150 % (1528 x 1057): both scales
# draw at their full size.
tests/wine/prefix.sh stop >/dev/null 2>&1 || true
SKINHELPER_XVFB_SCREEN=1920x1200x24 tests/wine/prefix.sh start
DISPLAY=$(cat "$WINEPREFIX.xvfb/xvfb.display")
export DISPLAY
# The scale set below must not outlive the run, even an interrupted one.
trap '"$wine_run" reg delete "HKCU\\Control Panel\\Desktop" /v LogPixels /f >/dev/null 2>&1
  tests/wine/prefix.sh stop >/dev/null 2>&1 || true' EXIT

set_dpi() {
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

now() { date +%s.%N; }

# Whether X window $1 still shows a pixel: mapped, and not shaped to nothing.
on_screen() {
  info=$(xwininfo -id "$1" -shape 2>/dev/null) || return 1
  echo "$info" | grep -q 'Map State: IsViewable' || return 1
  ! echo "$info" | grep -q 'Window shape extents: *0x0'
}

# The × button clicked in the real program, to its window gone from the
# screen (polled every 10 ms), and to the process's end; median of $1 runs.
close_time() {
  out=$(mktemp -d)
  for _ in $(seq "$1"); do
    WINE_RUN_SAME_PID=1 "$wine_run" "$windows/src/skinhelper.exe" --testing \
      "$(printf 'Z:%s' "$out" | tr / '\\')" 2>/dev/null &
    pid=$!
    window=
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
      [ -n "$window" ] && grep -q '^(screen)' "$out/model.txt" 2>/dev/null && break
      sleep 0.1
    done
    [ -n "$window" ] || { echo "bench.sh: no window" >&2; kill "$pid" 2>/dev/null; continue; }
    sleep 1  # the start-up's own work settles
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # 退出按钮 is at 988, 8 (24 x 24) in the layout of 1019 pixels' width.
    x=$(awk -v w="$WIDTH" 'BEGIN { printf "%d", 1000 * w / 1019 }')
    y=$(awk -v w="$WIDTH" 'BEGIN { printf "%d", 20 * w / 1019 }')
    start=$(now)
    xdotool mousemove --window "$window" "$x" "$y" click 1
    gone=
    while :; do
      [ -z "$gone" ] && ! on_screen "$window" && gone=$(now)
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    ended=$(now)
    wait "$pid" 2>/dev/null || true
    [ -z "$gone" ] && gone=$ended
    awk -v s="$start" -v g="$gone" -v e="$ended" 'BEGIN { printf "%.3f %.3f\n", g - s, e - s }'
  done | sort -n | awk '{ a[NR] = $1; b[NR] = $2 } END {
    m = int((NR + 1) / 2)
    printf "Close/click on the close button to window gone: %.3f s (median of %d; slowest %.3f s), to the process end %.3f s\n", a[m], NR, a[NR], b[m] }'
  rm -rf "$out"
}

if [ "$only" != window ]; then
  (cd "$demo" && "$wine_run" "$benches/bench_herolist.exe" game sj.edb)
fi
for dpi in 96 144; do
  set_dpi "$dpi"
  echo "== $((dpi * 100 / 96)) % (LogPixels $dpi) =="
  (cd "$demo" && "$wine_run" "$benches/bench_slide.exe" game sj.edb)
  close_time 5
done
if [ "$only" != window ]; then
  # The window's first paint and first handled click while the maker's server never answers.
  "$wine_run" "$benches/bench_startup.exe" 5 2000
fi

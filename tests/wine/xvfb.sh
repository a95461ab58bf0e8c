#!/bin/sh
# A private X display for the GUI tests of one build.
#   xvfb.sh start DIR   start Xvfb; DIR/xvfb.display gets the display (":N")
#   xvfb.sh stop DIR
# SKINHELPER_XVFB_SCREEN sets the screen (default 1280x800x24).
set -eu
dir=$2
case "$1" in
  start)
    "$0" stop "$dir"
    mkdir -p "$dir"
    exec 3>"$dir/xvfb.displayfd"
    # -displayfd picks a free display number and writes it once the server is ready.
    Xvfb -displayfd 3 -screen 0 "${SKINHELPER_XVFB_SCREEN:-1280x800x24}" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    exec 3>&-
    for _ in $(seq 100); do
      [ -s "$dir/xvfb.displayfd" ] && break
      sleep 0.1
    done
    [ -s "$dir/xvfb.displayfd" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    echo ":$(head -n1 "$dir/xvfb.displayfd" | tr -d '[:space:]')" >"$dir/xvfb.display"
    ;;
  stop)
    if [ -f "$dir/xvfb.pid" ]; then
      kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      rm -f "$dir/xvfb.pid" "$dir/xvfb.display" "$dir/xvfb.displayfd"
    fi
    ;;
esac

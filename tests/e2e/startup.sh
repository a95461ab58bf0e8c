#!/bin/sh
# The start-up of the real program under Wine, in the demo world:
#   the maker's server on loopback: the home page fills with the catalogue's
#   advertisement texts and banners (home-ads.png);
#   the maker's server accepting the request and never answering: the window
#   shows, answers the pointer and a press while the request hangs, and the
#   start-up completes (the advertisements appear) once the request times out.
# Needs DEMO_TOOL and SERVER_TOOL besides what lib.sh needs.
. "$(dirname "$0")/lib.sh"

run="$E2E_OUT/startup"
program="$run/program"
here=$(cd "$(dirname "$0")" && pwd)
world="$here/../../tools/demo/world.sh"
rm -rf "$run" && mkdir -p "$run"
trap '"$world" stop "$run" || true; if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi' EXIT

[ -x "${DEMO_TOOL:-}" ] || fail "no demo tool at '${DEMO_TOOL:-}': build the native preset first"
# No game directory: nothing here needs one, and the prefix's registry stays
# as the other tests expect it.
hosts=$(WINEPREFIX= "$world" start "$run" "$program") || fail "the demo world was not made"
silent=${hosts#* }
cp "$SKINHELPER_EXE" "$program/"
exe="$program/skinhelper.exe"
model="$run/model.txt"

start_program() {
  rm -f "$model"
  "$WINE_RUN" "$exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
  pid=$!
  window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
}
close_program() {
  click_at 退出按钮
  wait_exit "$pid" 30 || fail "exit code $?"
  pid=
  no_off_thread_calls
}

# ---- The maker's server answers: texts and banners from the catalogue ----
start_program
wait_model "$model" 60 '^广告位1 .*text="演示广告位1"' || fail "the advertisement texts are not shown"
wait_model "$model" 60 '^图片广告4 .* picture=[1-9]' || fail "the last banner did not arrive"
for n in 1 2 3; do grep -q "^图片广告$n .* picture=[1-9]" "$model" || fail "banner $n is not shown"; done
grep -q '^超文本浏览框1 .*text="http://127.0.0.1:[0-9]*/tongji/"' "$model" || fail "the web view has no statistics page"
sleep 1
import -window "$window" "$run/home-ads.png"
close_program

# ---- The maker's server never answers ----
printf '[settings]\r\nmakerHost=127.0.0.1:%s\r\napiHost=127.0.0.1:%s\r\nrequestTimeoutMs=30000\r\n[gg]\r\ng=1\r\n' \
  "$silent" "$silent" >"$program/x.ini"
start_program
# 广告位1 on the home page, as soon as the window has laid it out.
slot=$(wait_place place_of 广告位1) || fail "the home page has no 广告位1"
point_to "$slot"
wait_model "$model" 5 '^广告位1 .* colour=0xFF0000 ' || fail "the pointer over a link was not handled"
xdotool click 1
wait_model "$model" 5 '^广告位1 .* colour=0x0000FF ' || fail "the press on a link was not handled"
grep -q '^广告位1 .*text="\[广告位出租\]"' "$model" || fail "the start-up did not wait for the maker's server"
wait_model "$model" 90 '^广告位1 .*text="演示广告位1"' || fail "the start-up did not complete after the timeout"
close_program
echo "advertisements shown; window answered while the maker's server hung; start-up completed after the timeout"

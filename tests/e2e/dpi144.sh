#!/bin/sh
# The window at 144 DPI (150 %) on a 1280 × 800 screen, in the demo world: the
# whole window, its title-bar buttons and its bottom edge, is on the screen.
# Runs in a Wine prefix of its own whose LogPixels is E2E_DPI (144), on that
# prefix's own display. Needs DEMO_TOOL and SERVER_TOOL besides what lib.sh needs.
. "$(dirname "$0")/lib.sh"

dpi=${E2E_DPI:-144}
run="$E2E_OUT/dpi$dpi"
program="$run/program"
rm -rf "$run" && mkdir -p "$run"
start_demo_world
# The prefix is this test's own, but it says its DPI itself, every run.
"$WINE_RUN" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
  fail "LogPixels was not set"
"$WINE_RUN" reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | tr -d '\r' |
  grep -qi "LogPixels.*REG_DWORD.*0x$(printf '%x' "$dpi")\$" || fail "the prefix's LogPixels is not $dpi"
eval "$(xdotool getdisplaygeometry --shell)"
screen_width=$WIDTH screen_height=$HEIGHT
[ "$screen_width" = 1280 ] && [ "$screen_height" = 800 ] || fail "the display is ${screen_width}x$screen_height"

cp "$SKINHELPER_EXE" "$program/"
model="$run/model.txt"
"$WINE_RUN" "$program/skinhelper.exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
pid=$!
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
wait_model "$model" 60 '^广告位1 .*text="演示广告位1"' || fail "the home page did not fill"
wait_model "$model" 10 '^(screen) ' || fail "the dump has no screen line"
sleep 1
import -window root "$run/screen.png"

# Where X shows the window, and where Windows says it is.
eval "$(xdotool getwindowgeometry --shell "$window")"
screen=$(grep '^(screen) ' "$model")
left=$(field "$screen" left) top=$(field "$screen" top)
# The content scale: the dump's, or else the window's width over the layout's.
scale=$(field "$screen" scale)
[ -n "$scale" ] || scale=$(awk -v w="$WIDTH" -v l="$(field "$(model_line '(window)')" width)" 'BEGIN { print w / l }')
echo "window at $X,$Y ${WIDTH}x$HEIGHT (Windows: $left,$top), scale $scale, screen ${screen_width}x$screen_height"

# The close button's corners, in screen pixels.
set -- $(place_of 退出按钮) || fail "no close button"
set -- $(awk -v s="$scale" -v x="$X" -v y="$Y" -v bx="$1" -v by="$2" -v bw="$3" -v bh="$4" \
  'BEGIN { printf "%d %d %d %d\n", x + bx * s, y + by * s, x + (bx + bw) * s, y + (by + bh) * s }')
[ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le "$screen_width" ] && [ "$4" -le "$screen_height" ] ||
  fail "the close button ($1,$2 to $3,$4) is not on the ${screen_width}x$screen_height screen"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_width" ] || fail "the window's sides are off the screen"
[ $((Y + HEIGHT)) -le "$screen_height" ] ||
  fail "the window's bottom edge is at $((Y + HEIGHT)), below the ${screen_height}-pixel screen"

# Closed by the button, at the place worked out above.
xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) click 1
wait_exit "$pid" 30 || fail "exit code $?"
pid=
no_off_thread_calls
echo "at $dpi DPI the window (${WIDTH}x$HEIGHT at $X,$Y, scale $scale) and its close button are on the screen"

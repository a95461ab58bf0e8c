# Shared steps of the end-to-end scripts. Needs WINE_RUN, WINEPREFIX, E2E_OUT.
set -eu
# The X display of the build's Wine prefix.
DISPLAY=$("$(dirname "$0")/../wine/prefix.sh" display)
export DISPLAY
mkdir -p "$E2E_OUT"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The window of process $1 once it is visible (Wine's X window carries the
# Windows process id in _NET_WM_PID).
wait_window() {
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; its exit code.
wait_exit() {
  for _ in $(seq $(( $2 * 10 ))); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  kill "$1" 2>/dev/null || true
  fail "process $1 still running after $2 s"
}

# After the program in testing folder $run ended: the calls it made to its
# window's components from a worker instead of posting them to the window
# thread, as it wrote them at its end; fails unless there were none. The file
# goes once read, so a later run in $run must write its own.
no_off_thread_calls() {
  [ -f "$run/threads.txt" ] || fail "the program wrote no $run/threads.txt at its end"
  calls=$(tr -d '\r' <"$run/threads.txt")
  rm -f "$run/threads.txt"
  echo "$calls"
  [ "$calls" = "off-thread pack calls: 0" ] || fail "the program called its window from a worker: $calls"
}

# A Linux path as Wine sees it (drive Z: is the root).
win_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Waits up to $2 seconds for the component dump $1 to hold a line matching $3.
wait_model() {
  for _ in $(seq $(( $2 * 10 ))); do
    grep -q -- "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "model never showed: $3" >&2
  cat "$1" >&2 2>/dev/null || true
  return 1
}

# The visible window titled exactly $1, waiting up to $2 seconds.
wait_title() {
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# The demo world (tools/demo/world.sh) in $run, with the program's folder
# $program and the game's directory in the prefix's registry; sets $hosts
# (the world's server). At exit the world stops, the program ($pid) ends and
# the registry value goes again: the prefix is shared with other tests.
start_demo_world() {
  world="$(cd "$(dirname "$0")" && pwd)/../../tools/demo/world.sh"
  trap leave_demo_world EXIT
  [ -x "${DEMO_TOOL:-}" ] || fail "no demo tool at '${DEMO_TOOL:-}': build the native preset first"
  hosts=$("$world" start "$run" "$program") || fail "the demo world was not made"
}
# A fresh run $1 in the demo world with the program copied in: sets $run,
# $program, $game, $list (the game's archive list), $exe and $model.
start_demo_run() {
  run="$E2E_OUT/$1"
  program="$run/program"
  game="$run/game"
  list="$game/Game/ClientZips.txt"
  rm -rf "$run" && mkdir -p "$run"
  start_demo_world
  cp "$SKINHELPER_EXE" "$program/"
  exe="$program/skinhelper.exe"
  model="$run/model.txt"
}
# Under set -e a failing step here would end the trap, and the script, with
# its status after the test itself passed: each step is allowed to fail.
leave_demo_world() {
  "$world" stop "$run" || true
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
  "$WINE_RUN" reg delete 'HKLM\SOFTWARE\Tencent\LOL' /reg:32 /f >/dev/null 2>&1 || true
}

# ---- Places from the component dump ----
# The scripts click and crop where the dump says a component is, never at
# fixed pixels: a line gives a component's top left in window coordinates
# (x=, y=; layout units), its size, whether it is shown, and for a tab its
# first page header, for an icon list the cell of item 1 as scrolled now and
# the items wholly in view. The "(screen)" line gives the window's content
# scale (scale=; 1 when it is not there). $model names the dump and $window
# the program's window.

# The line of component $1 without its text (a text could look like fields).
model_line() {
  [ -f "$model" ] || return 1
  awk -v name="$1" '$1 == name { sub(/ text="([^"\\]|\\.)*"/, ""); print; exit }' "$model"
}

# The value of field $2 (name=value) in line $1.
field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p" | head -n1; }

# The window's content scale: device pixels per layout unit.
content_scale() {
  scale=$(field "$(grep '^(screen) ' "$model" 2>/dev/null || true)" scale)
  echo "${scale:-1}"
}

# Layout units $@ as device pixels of the window, rounded down as the window
# rounds a pixel back down to layout units (so a point in a unit's middle
# stays in that unit).
to_pixels() {
  awk -v s="$(content_scale)" 'BEGIN { for (i = 1; i < ARGC; i++) printf "%d%s", int(ARGV[i] * s), (i < ARGC - 1 ? " " : "\n") }' "$@"
}

# "x y width height" of component $1 in layout units; fails when it is not
# in the dump or not shown.
place_of() {
  line=$(model_line "$1") || line=
  [ -n "$line" ] || { echo "no component $1 in the dump" >&2; return 1; }
  [ "$(field "$line" shown)" = 1 ] || { echo "component $1 is not shown: $line" >&2; return 1; }
  echo "$(field "$line" x) $(field "$line" y) $(field "$line" width) $(field "$line" height)"
}

# "x y width height" of item $2 of icon list $1 (its cell, as hit-testing
# sees it); fails when the item is not wholly in view.
item_place() {
  place_of "$1" >/dev/null || return 1
  line=$(model_line "$1")
  view=$(field "$line" in-view)
  [ "$2" -ge "${view%-*}" ] && [ "$2" -le "${view#*-}" ] ||
    { echo "item $2 of $1 is not in view ($view)" >&2; return 1; }
  echo "$(field "$line" cells)" | awk -F, -v k="$2" '{
    k -= 1; print $1 + k % $5 * $3, $2 + int(k / $5) * $4, $3, $4 }'
}

# "x y width height" of page header $2 of tab $1.
header_place() {
  place_of "$1" >/dev/null || return 1
  echo "$(field "$(model_line "$1")" headers)" | awk -F, -v n="$2" '
    n < 1 || n > $5 { exit 1 } { print $1, $2 + (n - 1) * $4, $3, $4 }' ||
    { echo "tab $1 has no header $2" >&2; return 1; }
}

# The centre of a place "x y width height", in pixels of the window.
centre_pixels() { set -- $1; to_pixels "$(( $1 + $3 / 2 ))" "$(( $2 + $4 / 2 ))"; }

# Fails when a window of another program lies under the pointer: it would
# take the click (the Wine tests that show windows share this display).
pointer_on_ours() {
  under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  [ "$under" = "$window" ] && return 0
  owner=$(xdotool getwindowpid "$under" 2>/dev/null) || return 0
  [ "$owner" = "${pid:-}" ] || fail "window $under of process $owner lies over the point to click"
}

# Moves the pointer to the centre of a place, or clicks there.
point_to() {
  set -- $(centre_pixels "$1")
  xdotool mousemove --window "$window" "$1" "$2"
  pointer_on_ours
}
click_place() { point_to "$1" && xdotool click 1; }

# Waits up to 10 s for the dump to show place `$@` (place_of, item_place or
# header_place and its arguments); the place.
wait_place() {
  for _ in $(seq 100); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  "$@"
}

# Clicks the centre of component $1, of item $2 of list $1, of header $2 of tab $1.
click_at() { p=$(wait_place place_of "$1") || fail "cannot click $1"; click_place "$p"; }
click_item() { p=$(wait_place item_place "$1" "$2") || fail "cannot click item $2 of $1"; click_place "$p"; }
click_header() { p=$(wait_place header_place "$1" "$2") || fail "cannot click header $2 of $1"; click_place "$p"; }

# An ImageMagick crop geometry (WxH+X+Y, in pixels) of the part of place $1
# at $2 $3 (layout units from its top left), $4 × $5 in size; the whole place
# without them.
crop_of() {
  set -- $1 ${2:-} ${3:-} ${4:-} ${5:-}
  [ $# -eq 8 ] || set -- "$1" "$2" "$3" "$4" 0 0 "$3" "$4"
  set -- $(to_pixels "$(($1 + $5))" "$(($2 + $6))" "$7" "$8")
  echo "${3}x${4}+${1}+${2}"
}

# ---- The hero page ----
# The controls the scripts address, by their names in the layout.
tabs=英雄框架选择夹 heroes=英雄图标框 skins=英雄小图图片列表框 apply=按钮EX1 restore=还原按钮 status=标签EX2
slide_tab=图片框EX1 clear_all=清除所有皮肤

# The text of component $1 in the dump, and the item count of list $1.
text_of() { awk -v name="$1" '$1 == name { if (match($0, / text="([^"\\]|\\.)*"/)) print substr($0, RSTART + 7, RLENGTH - 8); exit }' "$model"; }
items_of() { field "$(model_line "$1")" items; }

panel_in() { wait_model "$model" 30 '^英雄皮肤底部框架 .* left=172 ' || fail "the skin panel did not slide in"; }
panel_out() {
  click_at "$slide_tab"
  wait_model "$model" 30 '^英雄皮肤底部框架 .* left=1036 ' || fail "the skin panel did not slide out"
}
# Opens hero $1 of the grid; its name.
open_hero() {
  click_item "$heroes" "$1"
  panel_in
  for _ in $(seq 50); do [ -n "$(text_of 标签EX1)" ] && break; sleep 0.1; done
  text_of 标签EX1
}
# The last line of the game's archive list $list.
last_line() { tr -d '\r' <"$list" | tail -n 1; }

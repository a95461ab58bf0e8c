#!/bin/sh
# skinhelper.exe shows its borderless window with its title and ends with
# code 0 when the window is closed.
. "$(dirname "$0")/lib.sh"

"$WINE_RUN" "$SKINHELPER_EXE" 2>"$E2E_OUT/exe.err" &
pid=$!
window=$(wait_window "$pid") || { code=0; wait "$pid" || code=$?; cat "$E2E_OUT/exe.err" >&2; fail "no window appeared (exit code $code)"; }

title=$(xdotool getwindowname "$window")
[ "$title" = "蔓果英雄联盟换肤助手" ] || fail "title is '$title'"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1019 ] && [ "$HEIGHT" = 705 ] || fail "size is ${WIDTH}x${HEIGHT}"
import -window root "$E2E_OUT/window.png"

xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
wait_exit "$pid" 30 || fail "exit code $?"
echo "window opened, closed, exit code 0"

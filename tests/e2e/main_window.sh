#!/bin/sh
# The real main window under Wine: its home page (screenshot), the hero page
# refused without a game directory, dragging by the background, and the close
# button ending the program with code 0.
. "$(dirname "$0")/lib.sh"

run="$E2E_OUT/main_window"
rm -rf "$run" && mkdir -p "$run"
# No game directory in the registry (the 32-bit view the program reads).
"$WINE_RUN" reg delete 'HKLM\SOFTWARE\Tencent\LOL' /reg:32 /f >/dev/null 2>&1 || true

"$WINE_RUN" "$SKINHELPER_EXE" --testing "$(win_path "$run")" 2>"$run/exe.err" &
pid=$!
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
model="$run/model.txt"

title=$(xdotool getwindowname "$window")
[ "$title" = "蔓果英雄联盟换肤助手" ] || fail "title is '$title'"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1019 ] && [ "$HEIGHT" = 705 ] || fail "size is ${WIDTH}x${HEIGHT}"
wait_model "$model" 10 '^选择夹热点 .* top=115 ' || fail "marker not at 115"
wait_model "$model" 10 '^编辑框EX1 .* text="" ' || fail "directory box not emptied"

# The home page, as a user sees it; its pixels must not be a blank window.
sleep 0.5
import -window "$window" "$run/home.png"
spread=$(convert "$run/home.png" -format '%[fx:int(1000*standard_deviation)]' info:)
[ "$spread" -gt 50 ] || fail "home page looks blank (spread $spread)"

# The hero page's header, the tab's second.
click_header 英雄框架选择夹 2
box=$(wait_title "提示" 10) || fail "no message box for the hero page"
wait_model "$model" 5 '^英雄框架选择夹 .* current=1' || fail "hero page was shown"
import -window root "$run/refused.png"
xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1 || break; sleep 0.1; done
grep -q '^选择夹热点 .* top=115 ' "$model" || fail "marker moved"

# Dragging the background between the title and the buttons moves the window:
# halfway from the title's end to the menu button, level with that button.
set -- $(place_of 用户名欢迎词标签) $(place_of 菜单按钮)
set -- $(to_pixels $(($1 + $3 + ($5 - $1 - $3) / 2)) $(($6 + $8 / 2)))
eval "$(xdotool getwindowgeometry --shell "$window")"
x0=$X y0=$Y
xdotool mousemove --window "$window" "$1" "$2" mousedown 1
sleep 0.3
xdotool mousemove_relative --sync 40 30 2>/dev/null || xdotool mousemove_relative 40 30
sleep 0.3
xdotool mouseup 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ $((X - x0)) -eq 40 ] && [ $((Y - y0)) -eq 30 ] || fail "drag moved the window from $x0,$y0 to $X,$Y"

# The close button ends the program.
click_at 退出按钮
wait_exit "$pid" 30 || fail "exit code $?"
no_off_thread_calls
echo "home page shown, hero page refused, window dragged, closed with exit code 0"

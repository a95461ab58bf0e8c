#!/bin/sh
# The diagnostics window in the demo world, driven as a person would: the
# menu's "诊断信息" opens it over the main window, and its "复制" puts the
# whole report on the clipboard, which Wine keeps in step with the X
# clipboard: the version, the game folder and its source, the archive the
# tool listed with its verdict once checked, the hosts; never the catalogue
# password. Screenshot: diagnostics.png.
# Needs DEMO_TOOL and SERVER_TOOL besides what lib.sh needs.
. "$(dirname "$0")/lib.sh"

start_demo_run diagnostics

# One archive the tool listed: skin.zip as Good.zip, after the default list,
# noted in the record as skin 1 of 安妮 (the record holds code page 936).
cp "$(dirname "$0")/../cli/skin.zip" "$game/Game/Good.zip"
printf '\r\nGood.zip' >>"$list"
size=$(wc -c <"$game/Game/Good.zip")
printf 'skinhelper archive record 2\r\nskin\t1\t%s\t安妮\tGood.zip\tdemo\r\n' "$size" | iconv -f UTF-8 -t GBK \
  >"$game/Game/ClientZips.txt.skinhelper"
host=${hosts%% *}  # the world's host:port, before its TLS port

"$WINE_RUN" "$exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
pid=$!
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
wait_model "$model" 10 '^编辑框EX1 .* text="Z:' || fail "the game folder was not shown"

# The menu under its button (a window of the program's besides the main
# one); its second item, by the keyboard.
click_at 菜单按钮
menu=
for _ in $(seq 100); do
  menu=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n1 || true)
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] || fail "the menu did not open"
xdotool key Down Down Return
diagnostics=$(wait_title "诊断信息" 10) || fail "no diagnostics window"

# "复制": the button at the client's bottom right, 88 × 28 with a margin
# of 10; the window's frame is at most a few pixels wide.
eval "$(xdotool getwindowgeometry --shell "$diagnostics")"
copy_x=$((WIDTH - 60)) copy_y=$((HEIGHT - 30))
# The verdict comes from a worker: copied again until the report holds it.
report=
for _ in $(seq 50); do
  xdotool mousemove --window "$diagnostics" "$copy_x" "$copy_y" click 1
  sleep 0.2
  report=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || report=
  case $report in *"makerHost：$host"*) case $report in *正在检查*) ;; *) break ;; esac ;; esac
done
printf '%s\n' "$report" >"$run/clipboard.txt"
import -window root "$run/diagnostics.png"

has() { case $report in *"$1"*) ;; *) fail "the clipboard lacks '$1': see $run/clipboard.txt" ;; esac; }
has "程序版本：v1.0"
has "游戏目录：$(win_path "$game")"
has "目录来源：注册表"
has "列表基础：默认列表"
has "  Good.zip [安妮 皮肤1]：$size 字节，压缩包完好"
has "应用记录："
has "makerHost：$host"
has "apiHost：$host"
case $report in *205179*) fail "the catalogue password is in the report" ;; esac

# The main window's close button ends the program, its owned window with it.
click_at 退出按钮
wait_exit "$pid" 30 || fail "exit code $?"
no_off_thread_calls
echo "diagnostics shown, copied to the clipboard ($(printf '%s\n' "$report" | wc -l) lines), closed with exit code 0"

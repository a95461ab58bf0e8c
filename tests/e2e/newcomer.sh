#!/bin/sh
# What a newcomer meets in one run of the tool in the demo world, driven as a
# person would under Wine:
#   the filters and the search: the shown list's button in gold, two searches
#   in a row, a search that finds nothing and its box, which keeps the
#   filters' clicks away while it is up;
#   a hero opened and applied without choosing a skin: its skin 1, with its
#   badge drawn whole; the status line of another hero empty; skin 4 chosen
#   on one hero, then a one-skin hero applied: its skin 1;
#   clear-all and its notice that goes again;
#   a slow download cancelled: the list as it was, no file left behind.
# Needs DEMO_TOOL and SERVER_TOOL besides what lib.sh needs.
. "$(dirname "$0")/lib.sh"

start_demo_run newcomer

# The controls besides lib.sh's, by their names in the layout.
cleared=清除提示标签 search=搜索英雄编辑框
all=英雄类型按钮 melee=近战按钮 ranged=远程按钮
filters="$all 近战按钮 远程按钮 物理按钮 法术按钮 坦克按钮 辅助按钮 打野按钮 突进按钮 男性按钮 女性按钮"

# The file server's speed for the skin archive, in bytes a second (0: no
# limit): the world's routes again with the new rate, taken on SIGHUP.
set_rate() {
  routes="$run/server/routes.json"
  python3 - "$routes" "$1" <<'EOF'
import json, sys
path, rate = sys.argv[1], int(sys.argv[2])
routes = json.load(open(path, encoding="utf-8"))
for route in routes:
    if route.get("path") == "/ftn/skin.zip":
        route["bytesPerSecond"] = rate
json.dump(routes, open(path, "w", encoding="utf-8"), ensure_ascii=False)
EOF
  rm -f "$routes.loaded"
  kill -HUP "$(cat "$run/server.pid")"
  for _ in $(seq 100); do [ -f "$routes.loaded" ] && return 0; sleep 0.1; done
  fail "the loopback server did not take the new rate"
}

colour_of() { field "$(model_line "$1")" colour; }
# The hero grid's item count once two looks 0.3 s apart agree.
settled_items() {
  last=none
  for _ in $(seq 30); do
    now=$(items_of "$heroes")
    [ "$now" = "$last" ] && break
    last=$now
    sleep 0.3
  done
  echo "$now"
}
# The filter buttons drawn in gold, by name.
gold_filters() { for b in $filters; do [ "$(colour_of "$b")" = "$gold" ] && printf '%s ' "$b"; done; true; }

# Puts $2 into the search box, clicked into first when $1 is not empty, and
# presses Enter.
search_for() {
  [ -n "${1:-}" ] && { click_at "$search"; wait_model "$model" 5 "^$search .*text=\"\"" || fail "the search box did not clear"; }
  # Pasted: Wine drops characters missing from the keyboard that xdotool
  # types through a spare key it maps just before pressing it. xclip serves
  # the clipboard until it is killed. Typing alone does not rewrite the
  # dump: the box's text is checked after Enter.
  printf '%s' "$2" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  clip=$!
  sleep 0.3
  xdotool key ctrl+v
  sleep 0.5
  kill "$clip" 2>/dev/null || true
  wait "$clip" 2>/dev/null || true
  xdotool key Return
}


set_rate 0
"$WINE_RUN" "$exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
pid=$!
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
click_header "$tabs" 2
wait_model "$model" 60 "^$heroes .* items=129 " || fail "the hero page does not list 129 heroes"

# ---- The shown list's button in gold ----
gold=$(colour_of "$all")
[ -n "$gold" ] && [ "$(gold_filters)" = "$all " ] || fail "the full list's button is not the only gold one: $(gold_filters)"
click_at "$melee"
wait_model "$model" 10 "^$heroes .* items=64 " || fail "the melee filter does not list 64 heroes"
[ "$(gold_filters)" = "$melee " ] || fail "after the melee filter the gold buttons are: $(gold_filters)"

# ---- Searches: one name alone, then two in a row in the box ----
# Each search from the full list, so that its own list shows in the grid.
full_list() {
  click_at "$all"
  wait_model "$model" 10 "^$heroes .* items=129 " || fail "the full list did not come back"
}
# Waits up to 10 s for the grid to show a list other than the full one.
wait_found() {
  for _ in $(seq 100); do [ "$(items_of "$heroes")" != 129 ] && return 0; sleep 0.1; done
  return 1
}
full_list
search_for click 幽魂
wait_found || fail "the search for 幽魂 did not list its finds"
alone=$(settled_items)
[ "$alone" -gt 0 ] || fail "no hero found for 幽魂"
[ "$(text_of "$search")" = 幽魂 ] || fail "the search box holds '$(text_of "$search")', not 幽魂"
[ -z "$(gold_filters)" ] || fail "after a search the gold buttons are: $(gold_filters)"
full_list
search_for click 剑
wait_found || fail "the search for 剑 did not list its finds"
first=$(settled_items)
[ "$first" -gt 0 ] && [ "$first" -ne "$alone" ] || fail "the search for 剑 found $first heroes, 幽魂 $alone"
search_for "" 幽魂
for _ in $(seq 50); do [ "$(items_of "$heroes")" = "$alone" ] && break; sleep 0.1; done
[ "$(settled_items)" = "$alone" ] || fail "the second search found $(items_of "$heroes") heroes, 幽魂 alone $alone: $(model_line "$heroes")"
[ "$(text_of "$search")" = 幽魂 ] || fail "the search box holds '$(text_of "$search")' after the second search"

# ---- A search that finds nothing: its box keeps the filters away ----
search_for "" zzqx
box=$(wait_title "错误！" 20) || fail "no box for a search that finds nothing"
sleep 1
before=$(model_line "$heroes")
looks=$(gold_filters)
xdotool windowactivate --sync "$box" 2>/dev/null || true
click_at "$ranged"
sleep 2
[ "$(model_line "$heroes")" = "$before" ] || fail "a filter click under the box changed the list: $(model_line "$heroes")"
[ "$(gold_filters)" = "$looks" ] || fail "a filter click under the box changed the filters' look: $(gold_filters)"
xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || xdotool key Return
wait_model "$model" 10 "^$heroes .* items=129 " || fail "the full list did not come back after the box"
[ "$(gold_filters)" = "$all " ] || fail "the full list again, the gold buttons are: $(gold_filters)"

# ---- A hero applied without choosing a skin: its skin 1, its badge whole ----
name=$(open_hero 1)
[ -n "$name" ] || fail "hero 1 has no name in the panel"
click_at "$apply"
wait_model "$model" 60 "^$status .*text=\"应用：$name 成功!\"" || fail "no success text for $name"
archive=$(last_line)
case "$archive" in Skin_*_1.zip) ;; *) fail "the list's last line is '$archive', not a skin 1" ;; esac
[ -f "$game/Game/$archive" ] || fail "no $archive in the Game folder"

# The badge on skin 1: element (33, 3), 40 × 20, in the item's cell, the
# 48 × 24 picture shrunk whole into it. Compared, where both are opaque,
# with the picture shrunk and with the picture cut at the element's edges.
python3 - "$(dirname "$0")/../../src/ui/AppliedBadge.cpp" "$run/badge.png" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
data = bytes(int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]{2})", text.split("kBadgePng[]", 1)[1]))
open(sys.argv[2], "wb").write(data)
EOF
cell=$(wait_place item_place "$skins" 1) || fail "skin 1 is not in view"
at=$(crop_of "$cell" 33 3 40 20)
size=${at%%+*}
# Columns 10 to 39 of the element: opaque in both, the text where they differ.
inner=$(crop_of "0 0 0 0" 10 0 30 20)
convert "$run/badge.png" -resize "$size!" -crop "$inner" +repage -background black -flatten "$run/badge-whole.png"
convert "$run/badge.png" -crop "$size+0+0" +repage -crop "$inner" +repage -background black -flatten "$run/badge-cut.png"
badge_errors() {
  convert "$1" -crop "$at" +repage -crop "$inner" +repage "$run/badge-shown.png"
  whole=$(compare -metric RMSE "$run/badge-shown.png" "$run/badge-whole.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  cut=$(compare -metric RMSE "$run/badge-shown.png" "$run/badge-cut.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  awk -v w="$whole" -v c="$cut" 'BEGIN { exit !(w < 0.12 && w < c / 2) }'
}
for _ in $(seq 30); do
  import -window "$window" "$run/applied.png"
  badge_errors "$run/applied.png" && break
  sleep 0.5
done
badge_errors "$run/applied.png" || fail "the badge on skin 1 is not drawn whole (error $whole against the whole badge, $cut against the cut one)"

# ---- Another hero: an empty status line ----
panel_out
other=$(open_hero 2)
[ "$other" != "$name" ] || fail "hero 2 has the name of hero 1"
wait_model "$model" 5 "^$status .*text=\"\"" || fail "the status line of $other is not empty"

# ---- Skin 4 on one hero, then a one-skin hero applied: its skin 1 ----
panel_out
four=$(open_hero 4)
[ "$(items_of "$skins")" -ge 4 ] || fail "$four has fewer than 4 skins"
click_item "$skins" 4
wait_model "$model" 5 "^$skins .* selected=4" || fail "skin 4 of $four was not chosen"
panel_out
one=$(open_hero 5)
[ "$(items_of "$skins")" -eq 1 ] || fail "$one has $(items_of "$skins") skins, not 1"
click_at "$apply"
# The demo world serves one archive for every skin: hero 1's files are
# overlapped, and the status says so after the success.
wait_model "$model" 60 "^$status .*text=\"应用：$one 成功! 注意：覆盖了$name 的 2 个文件\"" || fail "no success text for $one"
single=$(last_line)
case "$single" in Skin_*_1.zip) ;; *) fail "$one applied '$single', not its skin 1" ;; esac
[ "$single" != "$archive" ] || fail "the list's last line is still $archive"

# ---- Clear-all: its notice, gone again ----
panel_out
click_at "$clear_all"
wait_model "$model" 10 "^$cleared .*visible=1 .*text=\"已清除所有皮肤\"" || fail "no notice after clear-all"
for _ in $(seq 80); do model_line "$cleared" | grep -q ' visible=0' && break; sleep 0.1; done
model_line "$cleared" | grep -q ' visible=0' || fail "the clear-all notice stayed: $(grep "^$cleared " "$model")"

# ---- A slow download cancelled ----
cp "$list" "$run/list.before"
set_rate 20000
other=$(open_hero 2)
click_item "$skins" 2
sleep 0.5
click_at "$apply"
wait_model "$model" 20 "^$apply .*text=\"取消下载\"" || fail "the apply button did not offer to cancel"
wait_model "$model" 20 '^进度条EX1 .* position=[1-9]' || fail "the slow download never moved"
click_at "$apply"
wait_model "$model" 20 "^$status .*text=\"已取消\"" || fail "no cancelled text"
wait_model "$model" 10 "^$apply .* disabled=0 .*text=\"应用皮肤\"" || fail "the apply button did not come back"
cmp -s "$list" "$run/list.before" || fail "the cancelled apply changed the list"
leftovers=$(ls -a "$game/Game" | grep -i 'part\|tmp\|temp' || true)
[ -z "$leftovers" ] || fail "the cancelled download left $leftovers in the Game folder"

panel_out
click_at 退出按钮
wait_exit "$pid" 30 || fail "exit code $?"
pid=
no_off_thread_calls
echo "badge error $whole (cut: $cut); filters in gold, searches in a row, the box that keeps clicks away, skin 1 by default with a whole badge, an empty status line, the one-skin hero's skin 1, clear-all's notice, a cancelled download"

#!/bin/sh
# The tool's main road under Wine, driven as a person would, in the demo world
# (a game folder, 129 heroes, a loopback server playing the maker's site, the
# cloud service and the file server):
#   home page with the advertisements; the hero page; a hero; its skin 2;
#   apply, the archive downloaded through the progress line to the success
#   text; the badge; the archive list of 35 lines; a second apply of the
#   archive already there; clear-all back to the default list; then an update
#   notice that ends the program, and a stale catalogue refreshed at start.
# Needs DEMO_TOOL and SERVER_TOOL besides what lib.sh needs.
. "$(dirname "$0")/lib.sh"

run="$E2E_OUT/skin_apply"
program="$run/program"
game="$run/game"
list="$game/Game/ClientZips.txt"
rm -rf "$run" && mkdir -p "$run"
start_demo_world
port=${hosts%% *}
port=${port#*:}
cp "$SKINHELPER_EXE" "$program/"
exe="$program/skinhelper.exe"
model="$run/model.txt"
[ "$(wc -c <"$list")" -eq 667 ] || fail "the demo game's list is not the 667-byte default"

start_program() {
  rm -f "$model"
  "$WINE_RUN" "$exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
  pid=$!
  window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
}

# A region of a screenshot as one line of text, to compare what a user sees.
region() { convert "$1" -crop "$2" +repage -scale 8x8! -depth 4 txt:- | tail -n +2 | cut -d' ' -f4 | tr '\n' ' '; }

# How many requests starting with the line $1 the demo server has answered.
requests() {
  hex=$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')
  timeout 10 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"; printf "GET /_control/requests HTTP/1.0\r\n\r\n" >&3; cat <&3' \
    "$port" | grep -o "\"headHex\":\"$hex" | wc -l
}

# The controls besides lib.sh's, by their names in the layout.
close=退出按钮

# Hero 1's badge corner, the applied badge's picture element (50, 10, 40 × 20
# in the grid's cell) without its edges, as a crop of a screenshot.
badge_region() {
  cell=$(item_place "$heroes" 1) || fail "hero 1 is not in view"
  crop_of "$cell" 54 12 36 16
}

# The badge's corner of hero 1 once two screenshots in a row (into $1) agree
# and differ from $2 (if given), what the screen showed before: the window
# paints after it writes the dump, and a busy machine may take seconds to
# paint the whole grid, so the old page can stay on the screen that long.
settled_badge() {
  at=$(badge_region)
  last=none
  for _ in $(seq 30); do
    sleep 0.5
    import -window "$window" "$1"
    now=$(region "$1" "$at")
    [ "$now" = "${2:-}" ] && continue
    [ "$now" = "$last" ] && break
    last=$now
  done
  echo "$last"
}

# Waits up to 15 s for the badge's corner of hero 1 to look ($1 =) like or
# ($1 !=) unlike $2; the last screenshot is $3.
wait_badge() {
  at=$(badge_region)
  for _ in $(seq 30); do
    import -window "$window" "$3"
    [ "$(region "$3" "$at")" "$1" "$2" ] && return 0
    sleep 0.5
  done
  return 1
}

# ---- Start: the home page with its advertisements ----
start_program
wait_model "$model" 60 '^广告位1 .*text="演示广告位1"' || fail "the advertisement texts are not shown"
for n in 1 2 3 4; do
  wait_model "$model" 30 "^图片广告$n .* picture=[1-9]" || fail "banner $n has no picture"
done
# The web view is the system's browser control, showing the statistics page.
for _ in $(seq 300); do [ "$(requests 'GET /tongji/ ')" -gt 0 ] && break; sleep 0.1; done
[ "$(requests 'GET /tongji/ ')" -gt 0 ] || fail "the web view did not ask for the statistics page"
sleep 1
import -window "$window" "$run/home.png"

# ---- The hero page, a hero, its skin 2 ----
click_header "$tabs" 2
wait_model "$model" 20 "^$heroes .* items=129 " || fail "the hero page does not list 129 heroes"
badge_before=$(settled_badge "$run/grid-before.png" "$(region "$run/home.png" "$(badge_region)")")

# Hero 1 chosen once and the panel out again: the grid with hero 1 selected
# and no badge, to tell the badge from the selection later.
click_item "$heroes" 1
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=172 ' || fail "the skin panel did not slide in"
wait_model "$model" 5 '^标签EX1 .*text="赤焰剑客"' || fail "the panel does not name the hero"
click_at "$slide_tab"
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=1036 ' || fail "the skin panel did not slide out"
selected_before=$(settled_badge "$run/grid-selected.png")
click_item "$heroes" 1
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=172 ' || fail "the skin panel did not slide in"
preview1=$(grep '^图片框EX2 ' "$model")
click_item "$skins" 2
for _ in $(seq 50); do [ "$(grep '^图片框EX2 ' "$model")" != "$preview1" ] && break; sleep 0.1; done
[ "$(grep '^图片框EX2 ' "$model")" != "$preview1" ] || fail "skin 2 was not previewed"

# ---- Apply: resolution, download with progress, success ----
click_at "$apply"
wait_model "$model" 10 '^按钮EX1 .*\(disabled=1\|text="取消下载"\)' || fail "the apply button neither went disabled nor offered to cancel"
wait_model "$model" 30 '^进度条EX1 .* position=[1-9]' || fail "the progress line never moved"
import -window "$window" "$run/downloading.png"
wait_model "$model" 90 '^标签EX2 .*text="应用：赤焰剑客 成功!"' || fail "no success text"
wait_model "$model" 5 '^按钮EX1 .* disabled=0 ' || fail "the apply button stayed disabled"
archive=$(ls "$game/Game" | grep '^Skin_.*_2\.zip$') || fail "no archive in the Game folder"
unzip -tq "$game/Game/$archive" >/dev/null || fail "the archive is not a sound zip"
[ "$(tr -d '\r' <"$list" | wc -l)" -eq 34 ] || fail "the list does not have 35 lines"
[ "$(tail -c 2 "$list" | od -An -c | tr -d ' ')" != '\r\n' ] || fail "the list ends with CR LF"
[ "$(tr -d '\r' <"$list" | tail -n 1)" = "$archive" ] || fail "the list's last line is not $archive"
[ "$(ls "$game/Game" | grep -c 'part\|tmp')" -eq 0 ] || fail "a temporary file was left in the Game folder"

# ---- The badge on the hero, once the panel is out ----
click_at "$slide_tab"
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=1036 ' || fail "the skin panel did not slide out"
wait_badge != "$selected_before" "$run/grid-applied.png" || fail "no badge on the applied hero"

# ---- A second apply: the archive is already there, nothing is downloaded ----
before=$(stat -c '%i %Y %s' "$game/Game/$archive")
outlinks=$(requests 'POST /newcgi/outlink.fcg')
fetches=$(requests 'GET /ftn/skin.zip')
[ "$fetches" -gt 0 ] || fail "the server saw no download of the archive"
click_item "$heroes" 1
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=172 ' || fail "the skin panel did not slide in again"
click_item "$skins" 2
sleep 0.5
click_at "$apply"
for _ in $(seq 300); do [ "$(requests 'POST /newcgi/outlink.fcg')" -gt "$outlinks" ] && break; sleep 0.1; done
[ "$(requests 'POST /newcgi/outlink.fcg')" -gt "$outlinks" ] || fail "the second apply did not resolve its link"
wait_model "$model" 30 '^按钮EX1 .* disabled=0 ' || fail "the second apply did not end"
grep -q '^标签EX2 .*text="应用：赤焰剑客 成功!"' "$model" || fail "no success text for the archive already present"
[ "$(requests 'GET /ftn/skin.zip')" -eq "$fetches" ] || fail "the archive already present was fetched again"
[ "$(stat -c '%i %Y %s' "$game/Game/$archive")" = "$before" ] || fail "the archive already present was replaced"
[ "$(tr -d '\r' <"$list" | tail -n 1)" = "$archive" ] || fail "the second apply changed the list"

# ---- Clear all: the default list, no badges ----
click_at "$slide_tab"
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=1036 ' || fail "the skin panel did not slide out"
click_at "$clear_all"
for _ in $(seq 100); do [ "$(wc -c <"$list")" -eq 667 ] && break; sleep 0.1; done
[ "$(wc -c <"$list")" -eq 667 ] || fail "clear-all did not restore the 667-byte list"
wait_badge = "$badge_before" "$run/grid-cleared.png" || fail "the badge stayed after clear-all"

click_at "$close"
wait_exit "$pid" 30 || fail "exit code $?"
pid=
no_off_thread_calls

# ---- A newer version announced: the notice, then the program ends ----
config="$run/server/gengxin.txt"
cp "$config" "$run/gengxin.saved"
iconv -f GBK -t UTF-8 "$run/gengxin.saved" | sed 's/版本号=1||/版本号=2||/' | iconv -f UTF-8 -t GBK >"$config"
start_program
box=$(wait_title "发现更新" 60) || fail "no update notice"
import -window root "$run/update.png"
xdotool windowactivate --sync "$box" key --clearmodifiers n 2>/dev/null || xdotool key n
wait_exit "$pid" 30 || fail "exit code $? after the update notice"
pid=
no_off_thread_calls
cp "$run/gengxin.saved" "$config"

# ---- A stale catalogue: fetched from the server at start ----
rm -f "$program/sj.edb"
printf '[settings]\r\nmakerHost=%s\r\napiHost=%s\r\n[gg]\r\ng=0\r\n' "${hosts% *}" "${hosts% *}" >"$program/x.ini"
start_program
for _ in $(seq 600); do [ -f "$program/sj.edb" ] && break; sleep 0.1; done
[ -f "$program/sj.edb" ] || fail "the catalogue was not downloaded"
cmp -s "$program/sj.edb" "$run/sj.edb" || fail "the downloaded catalogue differs from the server's"
click_header "$tabs" 2
wait_model "$model" 30 "^$heroes .* items=129 " || fail "the refreshed catalogue does not list 129 heroes"
for _ in $(seq 300); do grep -q '^g=1' "$program/x.ini" && break; sleep 0.1; done
grep -q '^g=1' "$program/x.ini" || fail "x.ini does not record the catalogue's version"
click_at "$close"
wait_exit "$pid" 30 || fail "exit code $?"
pid=
no_off_thread_calls
echo "applied with progress, badge, 35-line list, second apply without download, clear-all, update notice, catalogue refresh"

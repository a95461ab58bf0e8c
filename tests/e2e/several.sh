#!/bin/sh
# Several heroes' skins at once under Wine, in the demo world, driven as a
# person would: hero A applied, then hero B: both listed after the default
# list and both badged; another skin of A: its line replaced and last, the
# badge on that skin; B restored with 还原此英雄: its line and badges gone;
# clear-all: the 667-byte default list and no badge. The badges are read
# from the dump (pictured<element>= of the grid and of the skin list).
# Needs DEMO_TOOL and SERVER_TOOL besides what lib.sh needs.
. "$(dirname "$0")/lib.sh"

start_demo_run several
[ "$(wc -c <"$list")" -eq 667 ] || fail "the demo game's list is not the 667-byte default"
cp "$list" "$run/default.txt"

# Fails unless the list is the default list followed by the lines $@, CR LF
# between lines and none at the end.
expect_list() {
  { cat "$run/default.txt"; for line in "$@"; do printf '\r\n%s' "$line"; done; } >"$run/expected.txt"
  cmp -s "$list" "$run/expected.txt" || fail "the list is not the default list and $*: $(tr -d '\r' <"$list" | tail -n 3 | tr '\n' ' ')"
}
# Waits for the grid's badges (element 4) on the items $1 ("-": none), and
# for the shown skins' badge (element 2) on the skins $2.
expect_badges() {
  wait_model "$model" 10 "^$heroes .* pictured4=$1 " || fail "the grid's badges are not on $1"
  [ -z "${2:-}" ] || wait_model "$model" 10 "^$skins .* pictured2=$2 " || fail "the skin badges are not on $2"
}
# Applies skin $1 of the hero $name shown; waits for the success text, which
# goes on with $2 when given.
apply_skin() {
  [ "$(items_of "$skins")" -ge "$1" ] || fail "$name has fewer than $1 skins"
  click_item "$skins" "$1"
  wait_model "$model" 5 "^$skins .* selected=$1 " || fail "skin $1 of $name was not chosen"
  click_at "$apply"
  wait_model "$model" 60 "^$status .*text=\"应用：$name 成功!${2:-}\"" || fail "no success text for $name"
  wait_model "$model" 10 "^$apply .* disabled=0 " || fail "the apply button stayed disabled"
}

"$WINE_RUN" "$exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
pid=$!
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
click_header "$tabs" 2
wait_model "$model" 60 "^$heroes .* items=129 " || fail "the hero page does not list 129 heroes"
expect_badges -

# ---- A, then B: both listed, both badged ----
name=$(open_hero 3)
wait_model "$model" 5 "^$restore .* visible=0 " || fail "a restore button for a hero without a skin"
sleep 1
import -window "$window" "$run/one-button.png"
apply_skin 2
a=$name a2=$(last_line)
case "$a2" in Skin_*_2.zip) ;; *) fail "A's line is '$a2', not a skin 2" ;; esac
expect_badges 3 2
wait_model "$model" 5 "^$restore .* visible=1 " || fail "no restore button for $a"
sleep 1
import -window "$window" "$run/two-buttons.png"
panel_out
# The demo world serves one archive for every skin: B overlaps A's files.
name=$(open_hero 2)
apply_skin 1 " 注意：覆盖了$a 的 2 个文件"
b=$name b1=$(last_line)
case "$b1" in Skin_*_1.zip) ;; *) fail "B's line is '$b1', not a skin 1" ;; esac
expect_list "$a2" "$b1"
expect_badges 2-3 1

# ---- Another skin of A: its line replaced, last; the badge moves ----
panel_out
name=$(open_hero 3)
expect_badges 2-3 2
apply_skin 4 " 注意：覆盖了$b 的 2 个文件"
a4=$(last_line)
case "$a4" in Skin_*_4.zip) ;; *) fail "A's new line is '$a4', not a skin 4" ;; esac
expect_list "$b1" "$a4"
expect_badges 2-3 4
[ -f "$game/Game/$a2" ] || fail "A's first archive left the Game folder"

# ---- B restored: its line and badges gone ----
panel_out
open_hero 2 >/dev/null
expect_badges 2-3 1
click_at "$restore"
wait_model "$model" 10 "^$status .*text=\"已还原：$b\"" || fail "no restored text for $b"
expect_list "$a4"
expect_badges 3 -
wait_model "$model" 5 "^$restore .* visible=0 " || fail "the restore button stayed for $b"
[ -f "$game/Game/$b1" ] || fail "B's archive left the Game folder"

# ---- Clear-all: the default list, no badge ----
panel_out
click_at "$clear_all"
for _ in $(seq 100); do [ "$(wc -c <"$list")" -eq 667 ] && break; sleep 0.1; done
[ "$(wc -c <"$list")" -eq 667 ] || fail "clear-all did not restore the 667-byte list"
expect_list
expect_badges -
open_hero 3 >/dev/null
expect_badges - -
wait_model "$model" 5 "^$restore .* visible=0 " || fail "the restore button stayed after clear-all"

panel_out
click_at 退出按钮
wait_exit "$pid" 30 || fail "exit code $?"
pid=
no_off_thread_calls
echo "A then B listed and badged, A's other skin last, B restored, clear-all to 667 bytes; the panel's buttons in $run/one-button.png and $run/two-buttons.png"

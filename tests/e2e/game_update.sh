#!/bin/sh
# A game update while the window is open, under Wine in the demo world: hero
# 1's skin applied; the game writes its own list (the default one), so the
# skin's line is gone; the hero page then says so and "一键恢复" lists the
# skin again, its badge back. Judged from the window's dump and the files,
# with screenshots kept. Needs DEMO_TOOL and SERVER_TOOL besides lib.sh's.
. "$(dirname "$0")/lib.sh"

start_demo_run game_update
close=退出按钮 lost=失效提示标签2 reapply=一键恢复按钮2

"$WINE_RUN" "$exe" --testing "$(win_path "$run")" 2>>"$run/exe.err" &
pid=$!
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
wait_model "$model" 60 '^广告位1 .*text="演示广告位1"' || fail "the start-up did not end"

# ---- Hero 1's skin 1 applied ----
click_header "$tabs" 2
wait_model "$model" 20 "^$heroes .* items=129 " || fail "the hero page does not list 129 heroes"
click_item "$heroes" 1
wait_model "$model" 30 '^英雄皮肤底部框架 .* left=172 ' || fail "the skin panel did not slide in"
click_at "$apply"
wait_model "$model" 90 '^标签EX2 .*text="应用：赤焰剑客 成功!"' || fail "no success text"
[ "$(wc -c <"$list")" -gt 667 ] || fail "the skin was not listed"
applied_list=$(cat "$list")
wait_model "$model" 5 "^$lost .* visible=0 " || fail "a notice while every skin is listed"

# ---- The game writes its own list ----
head -c 667 "$list" >"$run/update.txt" && mv "$run/update.txt" "$list"
click_header "$tabs" 1
click_header "$tabs" 2
wait_model "$model" 20 "^$lost .* visible=1 text=\"游戏更新后，1 个英雄的皮肤已失效\"" ||
  fail "the hero page does not say that the update left a skin out"
wait_model "$model" 5 "^$reapply .* visible=1 " || fail "no 一键恢复 button"
# The open panel follows: no restore for a skin the list does not hold.
wait_model "$model" 5 "^$restore .* visible=0 " || fail "the panel still offers to restore the unlisted skin"
sleep 1
import -window "$window" "$run/notice.png"

# ---- One click ----
click_at "$reapply"
wait_model "$model" 60 "^$lost .* visible=0 " || fail "the notice stayed after 一键恢复"
[ "$(cat "$list")" = "$applied_list" ] || fail "the list is not as the apply left it: $(tr '\r\n' '|#' <"$list" | tail -c 80)"
wait_model "$model" 5 "^$restore .* visible=1 " || fail "the panel does not offer the restore again"
sleep 1
import -window "$window" "$run/restored.png"

click_at "$close"
wait_exit "$pid" 30 || fail "exit code $?"
pid=
no_off_thread_calls
echo "game update ok"

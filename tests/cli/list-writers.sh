#!/bin/bash
# Two processes writing the archive list at once, one applying a skin and one
# clearing, ROUNDS times each. Afterwards the list is one of the tool's forms
# (the game's own list, or that list and the skin's line) and its record
# says the same, the backup still holds the game's own list, no write failed
# and no temporary file is left.
# usage: list-writers.sh WORK-DIR ROUNDS LISTWRITER... (the writer may be "wine x.exe")
set -u
work=$1
rounds=$2
shift 2
rm -rf "$work" && mkdir -p "$work/game/Game" "$work/default/Game" || exit 1
cd "$work" || exit 1
"$@" default clear || exit 1
{ cat default/Game/ClientZips.txt; printf '\r\nNewHero.zip'; } > game.txt
{ cat game.txt; printf '\r\nSkin.zip'; } > applied.txt
cp game.txt game/Game/ClientZips.txt
printf 'archive' > game/Game/Skin.zip

"$@" game apply Skin.zip share-a "$rounds" & apply=$!
"$@" game clear "$rounds" & clear=$!
wait $apply; apply_status=$?
wait $clear; clear_status=$?
echo "apply: status $apply_status, clear: status $clear_status"
failed=0
[ $apply_status = 0 ] && [ $clear_status = 0 ] || failed=1
state=$("$@" game state | tr -d '\r' | tr '\n\t' '| ')
if cmp -s game/Game/ClientZips.txt game.txt; then echo "list: the game's"; expected="base: 680 bytes|"
elif cmp -s game/Game/ClientZips.txt applied.txt; then echo "list: the game's + Skin.zip"
    expected="base: 680 bytes|36 H 1 Skin.zip|choice H 1 Skin.zip listed|"
else echo "list: neither form"; failed=1; fi
echo "reconciled: $state"
[ "$state" = "${expected-}" ] || { echo "the record says otherwise: lost"; failed=1; }
cmp -s game/Game/ClientZips.txt.bak game.txt && echo "backup: the game's" || { echo "backup: lost"; failed=1; }
leftovers=$(ls game/Game | grep -c '\.tmp$')
echo "temporary files left: $leftovers"
[ "$leftovers" = 0 ] || failed=1
[ $failed = 0 ] && echo "two writers ok"

#!/bin/bash
# diagnose on a demo game:  diagnose-check.sh DIR CLI...
# makes DIR/game whose list is the game's own (kept in its backup) followed by
# three lines the tool added: a readable zip, a damaged one (an entry's bytes
# changed, its CRC-32 no longer matches) and one whose file is gone, and a
# catalogue made with a password of the run. Checks the report's JSON, that
# the password is nowhere in it, an absent and an unreadable list, and the
# usage errors. Prints "diagnose ok".
set -eu
dir=$1
shift
cli=("$@")
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
gbk() { iconv -f UTF-8 -t GBK; }

rm -rf "$dir"
mkdir -p "$dir/game/Game" "$dir/nolist/Game" "$dir/unreadable/Game/ClientZips.txt"
game="$dir/game/Game"
cp "$here/skin.zip" "$game/Good.zip"
cp "$here/skin.zip" "$game/坏的.zip"
# The stored entry's text, upper-cased in place: same length, wrong CRC-32.
at=$(grep -obUa 'stored entry' "$game/坏的.zip" | head -n1 | cut -d: -f1)
[ -n "$at" ] || fail "no stored entry in skin.zip"
printf 'STORED ENTRY' | dd of="$game/坏的.zip" bs=1 seek="$at" conv=notrunc 2>/dev/null
size=$(wc -c <"$here/skin.zip")
printf 'Base1.zip\r\n地图.zip' | gbk >"$game/ClientZips.txt.bak"
printf 'Base1.zip\r\n地图.zip\r\nGood.zip\r\n坏的.zip\r\nMissing.zip' | gbk >"$game/ClientZips.txt"
printf 'skinhelper archive record 2\r\nskin\t1\t%s\t阿木木\tGood.zip\ts1\r\nskin\t2\t%s\t安妮\t坏的.zip\ts2\r\nskin\t3\t5\t锤石\tMissing.zip\ts3\r\n' \
    "$size" "$size" | gbk >"$game/ClientZips.txt.skinhelper"

password=pw-$$-secret
cat >"$dir/heroes.json" <<'JSON'
{"fields": [{"name": "名字", "kind": 10, "width": 16}], "records": [["阿木木"]]}
JSON
"${cli[@]}" catalogue make "$dir/heroes.json" "$dir/sj.edb" --password "$password" >/dev/null

out=$("${cli[@]}" diagnose --game "$dir/game" --catalogue "$dir/sj.edb" --password "$password" \
    --maker-host maker.example:81 --api-host https://api.example) || fail "diagnose exit $?"
printf '%s\n' "$out" >"$dir/report.json"
check() {  # check JQ-FILTER EXPECTED
    got=$(jq -c "$1" <<<"$out") || fail "not JSON: $out"
    [ "$got" = "$2" ] || fail "$1 is $got, not $2"
}
check '.version' '"v1.0"'
check '.build | test("commit ([0-9a-f]{12}|unknown)$")' true
check '.system | length > 0' true
check '.scale' null
check '.game' "{\"folder\":\"$dir/game\",\"source\":\"command line\"}"
check '.list | [.file, .base, .gameArchives]' '["text","game list, kept",["Base1.zip","地图.zip"]]'
check '[.list.listed[] | [.name, .hero, .skin, .present, .size, .verdict]]' \
    "[[\"Good.zip\",\"阿木木\",1,true,$size,\"readable\"],[\"坏的.zip\",\"安妮\",2,true,$size,\"damaged\"],[\"Missing.zip\",\"锤石\",3,false,null,null]]"
check '.list.listed[1].reason | test("损坏")' true
check '[.record[] | [.hero, .skin, .archive, .share]]' \
    '[["阿木木",1,"Good.zip","s1"],["安妮",2,"坏的.zip","s2"],["锤石",3,"Missing.zip","s3"]]'
check '.catalogue | [.opened, .state, (.version | type)]' '[true,"opened","number"]'
check '.hosts' '{"makerHost":"maker.example:81","apiHost":"https://api.example"}'
check '.log | type' '"array"'
case $out in *"$password"*) fail "the catalogue password is in the report" ;; esac

# A folder without a list, a list that cannot be read, a catalogue that does not open.
out=$("${cli[@]}" diagnose --game "$dir/nolist" --catalogue "$dir/没有.edb") || fail "diagnose exit $?"
check '[.list.file, .list.base, .list.listed, .record, .catalogue.opened, .catalogue.state]' \
    '["absent","default list",[],null,false,"missing file"]'
out=$("${cli[@]}" diagnose --game "$dir/unreadable" --catalogue "$dir/没有.edb") || fail "diagnose exit $?"
check '[.list.file, .list.base, .list.gameArchives]' '["unreadable",null,[]]'

# Usage errors: no game folder, a stray argument.
for args in "diagnose --game" "diagnose" "diagnose extra --game $dir/game"; do
    status=0
    # shellcheck disable=SC2086
    "${cli[@]}" $args >/dev/null 2>"$dir/err" || status=$?
    [ $status = 2 ] || fail "'$args' exit $status"
done
grep -q '^usage: skinhelper-cli' "$dir/err" || fail "no usage for a bad command line"
echo "diagnose ok"

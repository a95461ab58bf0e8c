#!/bin/sh
# Makes a small demo game and checks what the program will read from it.
#   check.sh DEMO CLI WORKDIR
set -eu
demo=$1 cli=$2 work=$3
rm -rf "$work"
"$demo" "$work/游戏" "$work/sj.edb" --share-host 127.0.0.1:8080 --heroes 4 --applied 2 >/dev/null
game="$work/游戏"
fail() { echo "demo game: $*" >&2; exit 1; }

[ -f "$game/TCLS/Client.exe" ] || fail "no launcher"
list="$game/Game/ClientZips.txt"
[ "$(wc -c <"$list")" -eq 667 ] || fail "list is $(wc -c <"$list") bytes"
[ "$(head -c 12 "$list" | od -An -c | tr -s ' ')" = " A a t r o x . z i p \r \n" ] || fail "list does not start with Aatrox.zip CR LF"
[ "$(tail -c 9 "$list")" = "Yasuo.zip" ] || fail "list does not end with Yasuo.zip"
[ "$(tr -cd '\n' <"$list" | wc -c)" -eq 33 ] || fail "list is not 34 lines"

heroes=$("$cli" catalogue heroes "$work/sj.edb" --password 205179)
count=$(printf '%s' "$heroes" | grep -o '"record":' | wc -l)
[ "$count" -eq 4 ] || fail "catalogue holds $count heroes"
printf '%s' "$heroes" | grep -q '"link":"http://127.0.0.1:8080/s/' || fail "skin links do not point at the share host"
printf '%s' "$heroes" | grep -q '"record":2,[^}]*' || fail "no record 2"

pics="$game/Air/assets/images/champions"
for key in $(printf '%s' "$heroes" | grep -o '"iconKey":"[A-Za-z0-9]*"' | cut -d'"' -f4); do
    [ "$(identify -format '%m %wx%h' "$pics/${key}_Square_0.png")" = "PNG 120x120" ] || fail "icon of $key"
    [ "$(identify -format '%m %wx%h' "$pics/${key}_Splash_1.jpg")" = "JPEG 776x479" ] || fail "preview of $key"
    [ "$(identify -format '%m %wx%h' "$pics/${key}_Card_1.png")" = "PNG 70x120" ] || fail "thumbnail of $key"
done
rm -rf "$work"
echo "demo game ok"

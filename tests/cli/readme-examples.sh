#!/bin/sh
# The README's CLI examples against one demo world: each command, its standard
# output and its exit status, with the world's host:port written as HOST and
# the work folder as WORK, so that two builds compare line by line.
#   readme-examples.sh CLI DEMO SERVER WORK
set -u
cli=$1 demo=$2 server=$3
mkdir -p "$4"
work=$(cd "$4" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8 DEMO_TOOL="$demo" SERVER_TOOL="$server"
rm -rf "${work:?}"/*
world() { sh "$root/tools/demo/world.sh" "$@"; }
host=$(world start "$work/world" "$work/program" --heroes 12 | cut -d' ' -f1) || exit 1
trap 'world stop "$work/world"' EXIT
game=$work/world/game
catalogue=$work/program/sj.edb

run() {
    printf '$ %s\n' "$*" | sed "s|$host|HOST|g; s|$work|WORK|g"
    out=$(cd "$work" && "$cli" "$@" 2>/dev/null)
    status=$?
    printf '%s\n' "$out" | sed "s|$host|HOST|g; s|$work|WORK|g"
    echo "status $status"
}

printf '版本=1.2||名字=蔓果英雄||' >"$work/配置.txt"
run help
run extract 配置.txt "名字=" "||" --utf8
run extract --utf8 --from 1 配置.txt "版本=" "||"
run catalogue heroes "$catalogue" --password 205179
run heroes --game "$game" --catalogue "$catalogue"
run heroes --game "$game" --catalogue "$catalogue" --category 远程
run heroes --game "$game" --catalogue "$catalogue" --search 剑
run resolve "http://$host/s/ChiyanJianke_1" --api-host "$host"
run resolve "http://$host/s/nothing" --api-host "$host"
address=$("$cli" resolve "http://$host/s/ChiyanJianke_2" --api-host "$host" 2>/dev/null | sed 's/.*"address":"\([^"]*\)".*/\1/')
mkdir -p "$work/下载"
run download "$address" 下载 皮肤.zip --connections 3
run download "http://$host/missing.zip" 下载 没有.zip
run apply --game "$game" --catalogue "$catalogue" 赤焰剑客 1 --api-host "$host"
run apply --game "$game" --catalogue "$catalogue" 赤焰剑客 1 --api-host "$host"
run apply --game "$game" --catalogue "$catalogue" 2 2 --api-host "$host"
run apply --game "$game" --catalogue "$catalogue" 赤焰剑客 9 --api-host "$host"
run apply --game "$game" --catalogue "$catalogue" 无名 1 --api-host "$host"
echo "list: $(tr '\r\n' '|#' <"$game/Game/ClientZips.txt" | tail -c 60)"
run applied --game "$game" --catalogue "$catalogue"
run restore --game "$game" --catalogue "$catalogue" 赤焰剑客
run restore --game "$game" --catalogue "$catalogue" 无名
run applied --game "$game" --catalogue "$catalogue"
echo "list: $(tr '\r\n' '|#' <"$game/Game/ClientZips.txt" | tail -c 60)"
# A game update writes the game's own list: the choice stays, not listed,
# until reapply lists it again.
head -c 667 "$game/Game/ClientZips.txt" >"$work/update.txt" && mv "$work/update.txt" "$game/Game/ClientZips.txt"
run applied --game "$game" --catalogue "$catalogue"
run reapply --game "$game" --catalogue "$catalogue"
echo "list: $(tr '\r\n' '|#' <"$game/Game/ClientZips.txt" | tail -c 60)"
run clear --game "$game" --catalogue "$catalogue"
echo "list: $(tr '\r\n' '|#' <"$game/Game/ClientZips.txt" | tail -c 60)"
run check --dir "$work/program" --maker-host "$host" --api-host "$host"
run check --dir "$work/program"
run frobnicate

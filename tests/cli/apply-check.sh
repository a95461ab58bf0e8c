#!/bin/bash
# The commands on a game folder against the loopback server on PORT:
#   apply-check.sh PORT DIR SERVED SETUP CLI... -- ARGUMENTS... [-- ARGUMENTS...]...
# makes DIR with a catalogue (sj.edb) whose hero 安妮 has five skins shared at
# /s/skin (archive 皮肤A.zip) and 阿木木 one at /s/skin2 (archive 皮肤B.zip),
# routes the share pages, the outlink endpoint and the file /f/skin.zip (the
# bytes of SERVED), and lays out DIR/game as SETUP says: "default" (the
# default list), "present" (the default list and skin.zip already there as
# 皮肤A.zip), "nogame" (no Game folder). Then it runs CLI ARGUMENTS for each
# command in turn, with @DIR@ standing for DIR and the server as API host, and
# reports each one's status and the list after it, then the archive.
# Two steps stand for what others do meanwhile: "@game-update@" writes the
# list as a game update does (the default list and Patch.zip, no skin), and
# "@damage@ NAME" flips a byte in the middle of Game/NAME ("-" removes it).
# PORT/TLSPORT instead of PORT puts every address of the chain (the share
# pages, the outlink endpoint, the file) on the server's TLS port, by name.
set -eu
port=${1%/*} dir=$2 served=$3 setup=$4
site="http://127.0.0.1:$port" api_host="127.0.0.1:$port"
case $1 in */*) site="https://localhost:${1#*/}" api_host=$site ;; esac
shift 4
cli=()
while [ "$1" != "--" ]; do cli+=("$1"); shift; done
shift
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)

. "$here/post-route.sh"

rm -rf "$dir"
mkdir -p "$dir/game"
link="$site/s/skin"
link2="$site/s/skin2"
texts=""
for f in $(seq 9 23); do texts="$texts, {\"name\": \"F$f\", \"kind\": 10, \"width\": 1}"; done
cat >"$dir/heroes.json" <<JSON
{"fields": [{"name": "名字", "kind": 10, "width": 16}, {"name": "图标", "kind": 10, "width": 16},
            {"name": "皮肤数", "kind": 3},
            {"name": "F4", "kind": 10, "width": 64}, {"name": "F5", "kind": 10, "width": 64},
            {"name": "F6", "kind": 10, "width": 64}, {"name": "F7", "kind": 10, "width": 64},
            {"name": "F8", "kind": 10, "width": 64}$texts, {"name": "已应用", "kind": 3}],
 "records": [["阿木木", "Amumu", 1, "$link2", null, null, null, null$(printf ', null%.0s' $(seq 9 23)), 2],
             ["安妮", "Annie", 5, "$link", "$link", "$link", "$link", "$link"$(printf ', null%.0s' $(seq 9 23)), 0]]}
JSON
"${cli[@]}" catalogue make "$dir/heroes.json" "$dir/sj.edb" --password 205179 >/dev/null

default_list=$(printf 'Aatrox.zip\r\nAzir.zip\r\nCharacterAnimations.zip\r\nCharacterAnimations1.zip\r\nCharacterAnimations2.zip\r\nCharacterAnimations3.zip\r\nCharacterAnimations4.zip\r\nCharacters.zip\r\nCharacterSkins.zip\r\nCharacterSkins1.zip\r\nCharacterTextures.zip\r\nCharacterTextures1.zip\r\nCharacterTextures2.zip\r\nCharacterTextures3.zip\r\nCharacterTextures4.zip\r\nCharacterTextures5.zip\r\nCharacterTextures6.zip\r\nCharacterTextures7.zip\r\nCharacterTextures8.zip\r\nCharacterTextures9.zip\r\nDatas.zip\r\nDatas1.zip\r\nDatas2.zip\r\nDatas3.zip\r\nJinx.zip\r\nLoading.zip\r\nLucian.zip\r\nParticles.zip\r\nParticleTextrues.zip\r\nParticleTextrues1.zip\r\nParticleTextrues2.zip\r\nParticleTextrues3.zip\r\nParticleTextrues4.zip\r\nYasuo.zip')
case $setup in
    default) mkdir -p "$dir/game/Game"; printf '%s' "$default_list" >"$dir/game/Game/ClientZips.txt" ;;
    present) mkdir -p "$dir/game/Game"; printf '%s' "$default_list" >"$dir/game/Game/ClientZips.txt" ;;
    nogame) ;;
esac

share_page() {  # share_page PATH ARCHIVE FILE-ID
    post_route "{\"path\": \"$1\", \"contentType\": \"text/html; charset=utf-8\", \"body\": \"<script>window.APPID = 30013;var d={\\\"pdir_key\\\":\\\"pd\\\",\\\"share_key\\\":\\\"sk\\\",\\\"share_name\\\":\\\"$2\\\",\\\"file_id\\\":\\\"$3\\\"};</script>\"}"
}
share_page /s/skin 皮肤A.zip f1
share_page /s/skin2 皮肤B.zip f2
post_route "{\"path\": \"/newcgi/outlink.fcg\", \"method\": \"POST\", \"body\": \"X_POST({\\\"download_url\\\": \\\"$site/f/skin.zip\\\"})\"}"
serve() {
    post_route "{\"path\": \"/f/skin.zip\", \"ranges\": true, \"bodyHex\": \"$(od -An -v -tx1 "$1" | tr -d ' \n')\"}"
}
if [ "$setup" = present ]; then
    serve "$here/skin.zip"
    "${cli[@]}" apply --game "$dir/game" --catalogue "$dir/sj.edb" --api-host "$api_host" 安妮 1 >/dev/null 2>&1
fi
serve "$served"

list="$dir/game/Game/ClientZips.txt"
# The list's form: "none", "default", "default + NAME + NAME..." (the names
# the tool added after the 667 bytes of the default list) or "other".
list_form() {
    local text rest
    if [ ! -f "$list" ]; then echo none; return; fi
    # The list holds code page 936.
    text=$(iconv -f GBK -t UTF-8 "$list" 2>/dev/null) || { echo other; return; }
    printf '%s' "$text" | iconv -f UTF-8 -t GBK | cmp -s - "$list" || { echo other; return; }
    if [ "$text" = "$default_list" ]; then echo default; return; fi
    rest=${text#"$default_list"$'\r\n'}
    if [ "$rest" = "$text" ] || [ -z "$rest" ]; then echo other; return; fi
    echo "default + ${rest//$'\r\n'/ + }"
}

status=0
while [ $# -gt 0 ]; do
    args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("${1//@DIR@/$dir}"); shift; done
    [ $# -gt 0 ] && shift
    case ${args[0]} in
        @game-update@)
            printf '%s\r\nPatch.zip' "$default_list" >"$list"
            echo "[game update]"; echo "list: $(list_form)"; continue ;;
        @damage@)
            target="$dir/game/Game/${args[1]}"
            if [ "${args[2]:-}" = - ]; then rm -f "$target"
            else
                half=$(( $(stat -c %s "$target") / 2 ))
                byte=$(od -An -tu1 -j "$half" -N1 "$target" | tr -d ' ')
                printf "\\$(printf %o $(( byte ^ 255 )))" | dd of="$target" bs=1 seek="$half" conv=notrunc status=none
            fi
            echo "[damaged ${args[1]}]"; continue ;;
    esac
    status=0
    # The progress line comes once a second while a download runs: how many
    # come depends on the machine's speed, so they are left out.
    {
        "${cli[@]}" "${args[@]}" --api-host "$api_host" 2>&1 1>&3 3>&- |
            { grep --line-buffered -v '^速度：' >&2 || true; }
        status=${PIPESTATUS[0]}
    } 3>&1
    echo "[status $status]"
    echo "list: $(list_form)"
done
if [ ! -e "$dir/game/Game/皮肤A.zip" ]; then echo "archive: none"
elif cmp -s "$dir/game/Game/皮肤A.zip" "$here/skin.zip"; then echo "archive: skin.zip"
else echo "archive: other"; fi
leftovers=$(find "$dir/game" -name '*.part' -o -name '*.tmp' | wc -l)
echo "leftovers: $leftovers"
exit $status

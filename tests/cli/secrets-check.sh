#!/bin/bash
# What reaches the log and the CLI's output, against the loopback server on PORT:
#   secrets-check.sh PORT DIR CLI...
# One table of cases, each a command and what its whole output (standard
# output and standard error, the log's lines with --verbose) must show. No
# case's output may hold a secret of the table (a query's token, a share's
# password, a host's credentials) nor a raw control byte (ESC, BEL, DEL):
# addresses lose their query, fragment and user information, control bytes
# are written as \xHH (JSON: \u00XX). Prints "secrets ok".
set -u
port=$1 dir=$2
shift 2
cli=("$@")
export LC_ALL=C.UTF-8
site="http://127.0.0.1:$port"
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0

here=$(cd "$(dirname "$0")" && pwd)
. "$here/post-route.sh"

rm -rf "$dir"
mkdir -p "$dir/dl" "$dir/game/Game" "$dir/program"
# A redirect whose target carries a signed token, one that loops until the
# downloader gives up (its last status is the redirect), and one whose
# Location holds terminal escapes.
post_route '{"path": "/tok.zip", "status": 302, "headers": [["Location", "/real.zip?token=SECRET&sig=SIG"]], "body": "m"}'
post_route '{"path": "/real.zip", "status": 404, "body": "nothing"}'
post_route '{"path": "/loop.zip", "status": 302, "headers": [["Location", "/loop.zip?token=SECRET#frag"]], "body": "m"}'
post_route '{"path": "/esc.zip", "status": 302, "headers": [["Location", "/x\u001b[2J\u0007.zip"]], "body": "m"}'
# A share page behind a password in its link, whose outlink address is signed
# and names credentials.
post_route '{"path": "/s/skin", "contentType": "text/html; charset=utf-8", "body": "<script>window.APPID = 30013;var d={\"pdir_key\":\"pd\",\"share_key\":\"sk\",\"share_name\":\"a.zip\",\"file_id\":\"f1\"};</script>"}'
post_route "{\"path\": \"/newcgi/outlink.fcg\", \"method\": \"POST\", \"body\": \"X_POST({\\\"download_url\\\": \\\"http://u:hunter2@127.0.0.1:$port/f/a.zip?token=SECRET\\\"})\"}"
post_route '{"path": "/f/a.zip", "status": 404, "body": "nothing"}'

# A catalogue: hero 1's skin shared behind ?pwd=, hero 2 named with a
# terminal title escape, hero 3 with a DEL.
texts=""
for f in $(seq 5 23); do texts="$texts, {\"name\": \"F$f\", \"kind\": 10, \"width\": 1}"; done
nulls=$(printf ', null%.0s' $(seq 5 23))
cat >"$dir/heroes.json" <<JSON
{"fields": [{"name": "名字", "kind": 10, "width": 24}, {"name": "图标", "kind": 10, "width": 16},
            {"name": "皮肤数", "kind": 3}, {"name": "F4", "kind": 10, "width": 96}$texts, {"name": "已应用", "kind": 3}],
 "records": [["安妮", "Annie", 1, "$site/s/skin?pwd=SECRET"$nulls, 0],
             ["坏\u001b]0;pwned\u0007人", "Bad", 1, "$site/s/skin"$nulls, 0],
             ["删\u007f除", "Del", 1, "$site/s/skin"$nulls, 0]]}
JSON
"${cli[@]}" catalogue make "$dir/heroes.json" "$dir/sj.edb" --password 205179 >/dev/null || fail "no catalogue"
printf 'Base1.zip\r\nGood.zip' >"$dir/game/Game/ClientZips.txt"
printf 'Base1.zip' >"$dir/game/Game/ClientZips.txt.bak"
printf 'skinhelper archive record 2\r\nskin\t1\t5\tAnnie\tGood.zip\thttp://share.example/s/x?pwd=SECRET#k\r\n' \
    >"$dir/game/Game/ClientZips.txt.skinhelper"
game=(--game "$dir/game" --catalogue "$dir/sj.edb")

# name | arguments (@DIR@: this test's folder) | what the output must hold
cases=(
    "redirect logged without its query|download --verbose $site/tok.zip @DIR@/dl a.zip --connections 1|download: redirect $site/real.zip"
    "failure line without query or fragment|download $site/loop.zip @DIR@/dl a.zip --connections 1|download failed (redirect $site/loop.zip)"
    "refused address without credentials or query|download gopher://admin:hunter2@h.example/a.zip?token=SECRET @DIR@/dl a.zip|\"gopher://h.example/a.zip\" is not an http"
    "a share link's password and a signed address|apply --verbose ${game[*]} 安妮 1 --api-host 127.0.0.1:$port|share a.zip (file f1): address $site/f/a.zip"
    "a maker host with credentials is refused|check --verbose --dir @DIR@/program --maker-host http://admin:hunter2@127.0.0.1:$port|configuration from no maker host"
    "an API host with credentials is refused, the record's share loses its query|diagnose ${game[*]} --api-host admin:hunter2@127.0.0.1:$port|\"share\":\"http://share.example/s/x\""
    "the refusal's reason in the log|diagnose --verbose ${game[*]} --maker-host admin:hunter2@127.0.0.1:$port|主机设置不能包含用户名或密码"
    "a host's query in the diagnostics|diagnose ${game[*]} --maker-host 127.0.0.1:$port/?token=SECRET|\"makerHost\":\"127.0.0.1:$port/\""
    "a Location's escapes in the log|download --verbose $site/esc.zip @DIR@/dl a.zip --connections 1|download: redirect $site/x\\x1B[2J\\x07.zip"
    "a Location's escapes in the failure line|download $site/esc.zip @DIR@/dl a.zip --connections 1|download failed (redirect $site/x\\x1B[2J\\x07.zip)"
    "a hero's escapes in the status text|restore ${game[*]} 2|已还原：坏\\x1B]0;pwned\\x07人"
    "a hero's DEL in JSON|heroes ${game[*]}|\"name\":\"删\\u007f除\""
)

for row in "${cases[@]}"; do
    IFS='|' read -r name arguments expected <<<"$row"
    read -r -a args <<<"${arguments//@DIR@/$dir}"
    out=$("${cli[@]}" "${args[@]}" 2>&1)
    case $out in *SECRET* | *SIG* | *hunter2* | *frag*) fail "$name: a secret in: $out" ;; esac
    case $out in *$'\e'* | *$'\a'* | *$'\x7f'*) fail "$name: a raw control byte in: $(printf '%s' "$out" | od -c | head -20)" ;; esac
    case $out in *"$expected"*) ;; *) fail "$name: no \"$expected\" in: $out" ;; esac
done
[ $failed = 0 ] && echo "secrets ok"
exit $failed

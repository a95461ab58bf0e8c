#!/bin/bash
# The CLI's apply run many times against one loopback server, for a fault that
# shows once in a thousand runs (a thread still ending while the process
# exits). Not part of the test command:
#   apply-repeat.sh SERVER CLI RUNS [DIR]
# Every other run deletes the archive first, so downloads and reuses of a
# present archive alternate. Prints the count of each exit status; exits 0
# only when every run exited 0.
set -eu
server=$1 cli=$2 runs=$3 dir=${4:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
tally="$dir.tally"
: >"$tally"
rm -f "$tally.failures"

# One server for every run: apply-check.sh lays out the folder and routes it,
# then runs the apply once; the loop runs it again and again.
cat >"$dir.loop" <<'LOOP'
#!/bin/bash
port=$1 dir=$2 cli=$3 runs=$4 tally=$5 here=$6
bash "$here/apply-check.sh" "$port" "$dir" "$here/skin.zip" default "$cli" -- \
    apply --game @DIR@/game --catalogue @DIR@/sj.edb --api-host "127.0.0.1:$port" 安妮 3 >/dev/null 2>&1 || true
for ((i = 1; i <= runs; i++)); do
    [ $((i % 2)) -eq 0 ] && rm -f "$dir/game/Game/皮肤A.zip"
    status=0
    "$cli" apply --game "$dir/game" --catalogue "$dir/sj.edb" --api-host "127.0.0.1:$port" 安妮 3 \
        >/dev/null 2>"$dir.stderr" || status=$?
    echo "$status" >>"$tally"
    if [ "$status" -ne 0 ]; then
        echo "run $i: status $status" >>"$tally.failures"
        cat "$dir.stderr" >>"$tally.failures"
    fi
done
LOOP
sh "$source_dir/tools/server/with-server.sh" "$server" "$source_dir/tools/server/test-routes/resolve.json" \
    bash "$dir.loop" @PORT@ "$dir/run" "$cli" "$runs" "$tally" "$here" >/dev/null 2>&1 || true
echo "runs: $(wc -l <"$tally")"
sort "$tally" | uniq -c | while read -r count status; do echo "exit status $status: $count runs"; done
[ -s "$tally.failures" ] && cat "$tally.failures"
rm -f "$dir.loop" "$dir.stderr"
[ "$(grep -cv '^0$' "$tally")" -eq 0 ] && [ "$(wc -l <"$tally")" -eq "$runs" ]

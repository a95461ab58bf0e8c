#!/bin/sh
# Download throughput on loopback, in one run against the loopback file server
# (skinhelper-testserver): skinhelper-cli download (5 connections, the
# program's task settings) beside aria2c -x5 -s5 and curl, unlimited with a
# 256 MiB file and with each connection limited to 2 MiB/s with a 64 MiB file,
# over plain http and over https (the server's TLS port with the test
# authority of make-test-certs.sh, which each tool is told to trust).
#   scripts/bench-download.sh BUILD_DIR     (a native build with the CLI and the server)
# Prints a table: tool, case, seconds, MB/s (10^6 bytes), throughput ratio to
# aria2c -x5 -s5. Unlimited runs are the median of three.
set -eu
build=$(cd "$1" && pwd)
cli=$build/src/skinhelper-cli
server=$build/tools/server/skinhelper-testserver

if ! command -v aria2c >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y --no-install-recommends aria2 >/dev/null 2>&1 ||
            { apt-get update >/dev/null && apt-get install -y --no-install-recommends aria2 >/dev/null; }
    else
        echo "aria2c is missing: run as root: apt-get install aria2" >&2
        exit 1
    fi
fi

work=$build/download-bench
mkdir -p "$work"
for mib in 256 64; do
    if [ ! -f "$work/$mib.bin" ]; then
        head -c $((mib * 1048576)) /dev/urandom >"$work/$mib.bin.tmp"
        mv "$work/$mib.bin.tmp" "$work/$mib.bin"
    fi
done
cat >"$work/routes.json" <<ROUTES
[{"path": "/256.bin", "file": "$work/256.bin", "ranges": true},
 {"path": "/64.bin", "file": "$work/64.bin", "ranges": true, "bytesPerSecond": 2097152}]
ROUTES

sh "$(dirname "$0")/../tests/support/make-test-certs.sh" "$work/tls" >/dev/null
ca=$work/tls/ca.pem
rm -f "$work/ports"
"$server" --port-file "$work/ports" --routes "$work/routes.json" --tls "$work/tls" >/dev/null 2>"$work/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
i=0
while [ ! -s "$work/ports" ]; do
    i=$((i + 1))
    [ $i -le 100 ] || { echo "loopback server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
done
read -r port _ tls_port _ <"$work/ports"

now() { date +%s.%N; }

# fetch TOOL URL: downloads into $work/out/file.bin
fetch() {
    rm -rf "$work/out"
    mkdir -p "$work/out"
    case $1 in
        skinhelper-cli) SSL_CERT_FILE=$ca "$cli" download "$2" "$work/out" file.bin >/dev/null 2>&1 ;;
        aria2c) aria2c -x5 -s5 -q --ca-certificate="$ca" --allow-overwrite=true -d "$work/out" -o file.bin "$2" ;;
        aria2c-k1M) aria2c -x5 -s5 -k1M -q --ca-certificate="$ca" --allow-overwrite=true -d "$work/out" -o file.bin "$2" ;;
        curl) curl -sS --cacert "$ca" -o "$work/out/file.bin" "$2" ;;
    esac
}

# measure TOOL CASE FILE RUNS: prints "TOOL CASE SECONDS", the median of RUNS,
# or "FAILED" when a download is not the file byte for byte.
measure() {
    times=""
    run=0
    while [ $run -lt "$4" ]; do
        run=$((run + 1))
        start=$(now)
        fetch "$1" "$base/$3" || true
        end=$(now)
        if ! cmp -s "$work/out/file.bin" "$work/$3"; then
            echo "$1 $2 FAILED"
            return
        fi
        times="$times $(echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }')"
    done
    echo "$1 $2 $(printf '%s\n' $times | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')"
}

# table SCHEME BASE: the runs over one scheme and their table.
table() {
    base=$2
    results=$work/results-$1
    : >"$results"
    for tool in skinhelper-cli aria2c aria2c-k1M curl; do
        measure $tool unlimited 256.bin 3 >>"$results"
    done
    for tool in skinhelper-cli aria2c aria2c-k1M curl; do
        measure $tool limited 64.bin 1 >>"$results"
    done
    rm -rf "$work/out"

    echo
    echo "Downloads on loopback over $1: unlimited = 256 MiB, median of 3; limited = 64 MiB at 2 MiB/s a connection"
    awk '
        { tool[NR] = $1; kase[NR] = $2; secs[NR] = $3 }
        END {
            size["unlimited"] = 268435456; size["limited"] = 67108864
            for (i = 1; i <= NR; i++) if (tool[i] == "aria2c" && secs[i] != "FAILED") base[kase[i]] = size[kase[i]] / secs[i]
            printf "%-26s %-10s %9s %9s %16s\n", "tool", "case", "seconds", "MB/s", "ratio to aria2c"
            for (i = 1; i <= NR; i++) {
                name = tool[i]
                if (name == "skinhelper-cli") name = "skinhelper-cli (5 conn.)"
                else if (name == "aria2c") name = "aria2c -x5 -s5"
                else if (name == "aria2c-k1M") name = "aria2c -x5 -s5 -k1M"
                if (secs[i] == "FAILED") { printf "%-26s %-10s %9s\n", name, kase[i], "FAILED"; continue }
                rate = size[kase[i]] / secs[i]
                ratio = base[kase[i]] > 0 ? sprintf("%.2f", rate / base[kase[i]]) : "-"
                printf "%-26s %-10s %9.2f %9.1f %16s\n", name, kase[i], secs[i], rate / 1e6, ratio
                if (tool[i] == "skinhelper-cli" && kase[i] == "limited")
                    limit = sprintf("%.3f", rate / (5 * 2097152))
            }
            if (limit != "") printf "skinhelper-cli limited: %s of the server'"'"'s limit (5 connections at 2 MiB/s)\n", limit
        }' "$results"
}

table http "http://127.0.0.1:$port"
table https "https://localhost:$tls_port"

#!/bin/sh
# Runs a command against a fresh loopback server:
#   with-server.sh SERVER ROUTES.json COMMAND [ARGUMENTS...]
# Every "@PORT@" in the arguments becomes the server's port and "@SILENT@"
# the port that never answers. With SKINHELPER_TEST_TLS naming the test
# certificates (make-test-certs.sh) the server also speaks TLS, and
# "@TLS_GOOD@", "@TLS_WRONGNAME@", "@TLS_EXPIRED@", "@TLS_SELFSIGNED@",
# "@TLS_UNKNOWNCA@" and "@TLS_WRONGUSAGE@" become its port for each
# certificate. The command's output and status are passed on, and "[exit N]"
# is written last on stderr, for tests that match the output.
set -eu
server=$1 routes=$2
shift 2
state=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$state"' EXIT
tls=${SKINHELPER_TEST_TLS:-}
if [ -n "$tls" ]; then
    "$server" --port-file "$state/ports" --routes "$routes" --tls "$tls" >/dev/null 2>"$state/log" &
else
    "$server" --port-file "$state/ports" --routes "$routes" >/dev/null 2>"$state/log" &
fi
pid=$!
i=0
while [ ! -s "$state/ports" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "loopback server did not start" >&2
        cat "$state/log" >&2
        exit 1
    fi
    sleep 0.1
done
read -r port silent good wrongname expired selfsigned unknownca wrongusage <"$state/ports"
command=$1
shift
for argument in "$@"; do
    argument=$(printf '%s' "$argument" | sed "s/@PORT@/$port/g; s/@SILENT@/$silent/g; s/@TLS_GOOD@/${good:-}/g;
        s/@TLS_WRONGNAME@/${wrongname:-}/g; s/@TLS_EXPIRED@/${expired:-}/g; s/@TLS_SELFSIGNED@/${selfsigned:-}/g;
        s/@TLS_UNKNOWNCA@/${unknownca:-}/g; s/@TLS_WRONGUSAGE@/${wrongusage:-}/g")
    set -- "$@" "$argument"
    shift
done
status=0
"$command" "$@" || status=$?
echo "[exit $status]" >&2
exit $status

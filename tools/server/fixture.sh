#!/bin/sh
# Starts or stops the loopback server around a test run.
#   fixture.sh start|stop SERVER STATEDIR [CERTSCRIPT]
# The server's ports go to STATEDIR/ports, its process id to STATEDIR/pid.
# With CERTSCRIPT (make-test-certs.sh) the test certificates are made into
# STATEDIR/tls and the server also speaks TLS.
set -eu
action=$1 server=$2 state=$3 certs=${4:-}
case $action in
start)
    mkdir -p "$state"
    if [ -f "$state/pid" ] && kill -0 "$(cat "$state/pid")" 2>/dev/null; then
        kill "$(cat "$state/pid")" 2>/dev/null || true
    fi
    rm -f "$state/ports" "$state/pid"
    # Detached from ctest's pipes, so the test that starts it can end.
    set -- --port-file "$state/ports"
    if [ -n "$certs" ]; then
        sh "$certs" "$state/tls"
        set -- "$@" --tls "$state/tls"
    fi
    nohup "$server" "$@" </dev/null >"$state/log" 2>&1 &
    echo $! >"$state/pid"
    i=0
    while [ ! -s "$state/ports" ]; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "loopback server did not start" >&2
            cat "$state/log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "loopback server on $(cat "$state/ports")"
    ;;
stop)
    if [ -f "$state/pid" ]; then
        kill "$(cat "$state/pid")" 2>/dev/null || true
        rm -f "$state/pid" "$state/ports"
    fi
    ;;
*)
    echo "usage: fixture.sh start|stop SERVER STATEDIR" >&2
    exit 2
    ;;
esac

#!/bin/bash
# Crash safety of the catalogue refresh, without random kills: the program's
# start-up (the check command) replaces a stale catalogue, and a native build's
# fail point ends it at its N-th file change, for N = 1, 2, ... until a run
# passes them all:
#   check-crash.sh PORT DIR OLD NEW DOCUMENT CLI [ARGUMENTS...]
# After every run the program's directory must hold a catalogue that opens
# whole, either OLD or NEW byte for byte, and x.ini may say the published
# version only when the catalogue is NEW. DOCUMENT publishes version 3 over a
# stored version of 1, with NEW as the download.
set -eu
port=$1 dir=$2 old=$3 new=$4 document=$5 cli=$6
shift 6
here=$(dirname "$0")
fail() { echo "crash point $n: $*" >&2; exit 1; }

n=0
while :; do
    n=$((n + 1))
    [ $n -le 50 ] || fail "the run never ended on its own"
    status=0
    SKINHELPER_FAIL_AT=$n bash "$here/check.sh" "$port" "$dir" "$old" 1 "$document" /files/sj.edb \
        "$cli" check --dir "$dir" "$@" >/dev/null 2>&1 || status=$?
    [ $status -eq 0 ] || [ $status -eq 86 ] || fail "exit status $status"

    dump=$("$cli" catalogue dump "$dir/sj.edb" --password 205179) || fail "sj.edb does not open"
    case $dump in *'"recordCount":1,'*) ;; *) fail "sj.edb lost records: $dump" ;; esac
    if cmp -s "$dir/sj.edb" "$new"; then is=new
    elif cmp -s "$dir/sj.edb" "$old"; then is=old
    else fail "sj.edb is neither catalogue"; fi
    stored=$(tr -d '\r' <"$dir/x.ini" | sed -n 's/^g=//p')
    [ "$stored" = 1 ] || { [ "$stored" = 3 ] && [ $is = new ]; } || fail "x.ini says $stored over the $is catalogue"

    if [ $status -eq 0 ]; then
        [ $is = new ] && [ "$stored" = 3 ] || fail "the finished run left the $is catalogue and version $stored"
        echo "all whole after $((n - 1)) crash points"
        exit 0
    fi
done

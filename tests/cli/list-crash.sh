#!/bin/bash
# Crash safety of the archive list: the writer is ended at its N-th file
# operation, for N = 1, 2, ... until it runs to the end, in every starting
# state below. After each cut the list and the backup must each be whole, as
# before or as after, and a clear-all must still restore the game's own list.
# usage: list-crash.sh WORK-DIR LISTWRITER
set -u
work=$1
writer=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The default list, as the tool writes it, and a game's list with one more archive.
mkdir -p default/Game && "$writer" default clear || exit 1
cp default/Game/ClientZips.txt default.txt
{ cat default.txt; printf '\r\nNewHero.zip'; } > game.txt

fresh() {  # fresh DIR STATE
    rm -rf "$1" && mkdir -p "$1/Game"
    printf 'archive A' > "$1/Game/A.zip"
    printf 'archive B!' > "$1/Game/B.zip"
    case $2 in
    game) cp game.txt "$1/Game/ClientZips.txt" ;;
    applied) cp game.txt "$1/Game/ClientZips.txt" && "$writer" "$1" apply A.zip share-a || exit 1 ;;
    empty) ;;
    esac
}

same_or_missing() {  # FILE EXPECTED-FILE (either may be absent)
    if [ -e "$2" ]; then cmp -s "$1" "$2"; else [ ! -e "$1" ]; fi
}

# scenario NAME STATE RESTORED WRITER-ARGS...
scenario() {
    local name=$1 state=$2 restored=$3
    shift 3
    fresh before "$state"
    fresh after "$state"
    "$writer" after "$@" || { fail "$name: the write failed"; return; }
    local n=1 cuts=0
    while :; do
        fresh cut "$state"
        SKINHELPER_FAIL_AT=$n "$writer" cut "$@"
        local status=$?
        [ $status = 0 ] && break
        [ $status = 86 ] || { fail "$name, cut $n: status $status"; return; }
        cuts=$((cuts + 1))
        for file in ClientZips.txt ClientZips.txt.bak; do
            same_or_missing cut/Game/$file before/Game/$file || same_or_missing cut/Game/$file after/Game/$file ||
                fail "$name, cut $n: $file is neither as before nor as after"
        done
        if [ -e cut/Game/ClientZips.txt.skinhelper ]; then
            head -n 1 cut/Game/ClientZips.txt.skinhelper | grep -q '^skinhelper archive record 1' ||
                fail "$name, cut $n: the record is not whole"
        fi
        "$writer" cut clear || fail "$name, cut $n: clear-all failed afterwards"
        cmp -s cut/Game/ClientZips.txt "$restored" || fail "$name, cut $n: clear-all did not restore $restored"
        n=$((n + 1))
        [ $n -gt 200 ] && { fail "$name: no end after 200 fail points"; return; }
    done
    [ $cuts -gt 3 ] || fail "$name: only $cuts fail points were passed"
    echo "$name: $cuts cuts"
}

scenario "apply over the game's list" game game.txt apply A.zip share-a
scenario "apply over an applied skin" applied game.txt apply B.zip share-b
scenario "clear-all after an apply" applied game.txt clear
scenario "apply in an empty Game" empty default.txt apply A.zip share-a
scenario "clear-all in an empty Game" empty default.txt clear
[ $failed = 0 ] && echo "list crash safety ok"

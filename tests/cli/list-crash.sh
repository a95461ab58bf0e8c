#!/bin/bash
# Crash safety of the archive list: the writer is ended at its N-th file
# operation, for N = 1, 2, ... until it runs to the end, in every scenario
# below. After each cut the list (its bytes) and what it reconciles to with
# its record (the writer's `state`) must together be as before or as after,
# the backup too (a cut may fall between the two), and the record whole or
# untouched; running the write
# again must reach the state after, and a clear-all must still restore the
# base.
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
{ cat game.txt; printf '\r\nPatch.zip'; } > update.txt

# fresh DIR STATE: a game folder in one of the starting states.
fresh() {
    rm -rf "$1" && mkdir -p "$1/Game"
    local a
    for a in A A2 B C; do printf 'archive %s' "$a" > "$1/Game/$a.zip"; done
    case $2 in
    game) cp game.txt "$1/Game/ClientZips.txt" ;;
    # A and B listed after the game's list, which is kept as the backup.
    AB) cp game.txt "$1/Game/ClientZips.txt" && "$writer" "$1" apply A.zip share-a 1 A &&
        "$writer" "$1" apply B.zip share-b 1 B || exit 1 ;;
    # A and B chosen, then a game update's own list without their lines.
    updated) cp game.txt "$1/Game/ClientZips.txt" && "$writer" "$1" apply A.zip share-a 1 A &&
        "$writer" "$1" apply B.zip share-b 1 B && cp update.txt "$1/Game/ClientZips.txt" || exit 1 ;;
    # A listed after the default list: no backup.
    A) "$writer" "$1" apply A.zip share-a 1 A || exit 1 ;;
    # A line noted by the older record, which named no hero, whose file is
    # gone (one whose file is there stays: nothing shows it is ours).
    old) rm "$1/Game/A.zip" && { cat default.txt; printf '\r\nA.zip'; } > "$1/Game/ClientZips.txt"
         printf 'skinhelper archive record 1\r\nlisted\tA.zip\r\n' > "$1/Game/ClientZips.txt.skinhelper" ;;
    empty) ;;
    esac
}

same_or_missing() {  # FILE EXPECTED-FILE (either may be absent)
    if [ -e "$2" ]; then cmp -s "$1" "$2"; else [ ! -e "$1" ]; fi
}

# The reconciled view of DIR's files into DIR.state.
view() { "$writer" "$1" state > "$1.state" 2>&1 || echo "unreadable" >> "$1.state"; }

# as DIR EXPECTED-DIR: DIR's list and what it reconciles to are EXPECTED-DIR's.
as() { same_or_missing "$1/Game/ClientZips.txt" "$2/Game/ClientZips.txt" && cmp -s "$1.state" "$2.state"; }

# scenario NAME STATE RESTORED WRITER-ARGS...
scenario() {
    local name=$1 state=$2 restored=$3
    shift 3
    fresh before "$state" && view before
    fresh after "$state"
    "$writer" after "$@" || { fail "$name: the write failed"; return; }
    view after
    as after before && { fail "$name: the write changes nothing"; return; }
    local n=1 cuts=0
    while :; do
        fresh cut "$state"
        SKINHELPER_FAIL_AT=$n "$writer" cut "$@"
        local status=$?
        [ $status = 0 ] && break
        [ $status = 86 ] || { fail "$name, cut $n: status $status"; return; }
        cuts=$((cuts + 1))
        view cut
        for file in ClientZips.txt ClientZips.txt.bak; do
            same_or_missing cut/Game/$file before/Game/$file || same_or_missing cut/Game/$file after/Game/$file ||
                fail "$name, cut $n: $file is neither as before nor as after"
        done
        as cut before || as cut after ||
            fail "$name, cut $n: the list and its record reconcile to neither state: $(tr '\n' '|' < cut.state)"
        # The record as it was, or one this version wrote.
        if [ -e cut/Game/ClientZips.txt.skinhelper ]; then
            same_or_missing cut/Game/ClientZips.txt.skinhelper before/Game/ClientZips.txt.skinhelper ||
                head -n 1 cut/Game/ClientZips.txt.skinhelper | grep -q $'^skinhelper archive record 3\r$' ||
                fail "$name, cut $n: the record is not whole"
        fi
        "$writer" cut "$@" && view cut && as cut after || fail "$name, cut $n: the write again did not finish it"
        "$writer" cut clear || fail "$name, cut $n: clear-all failed afterwards"
        cmp -s cut/Game/ClientZips.txt "$restored" || fail "$name, cut $n: clear-all did not restore $restored"
        n=$((n + 1))
        [ $n -gt 200 ] && { fail "$name: no end after 200 fail points"; return; }
    done
    [ $cuts -gt 3 ] || fail "$name: only $cuts fail points were passed"
    echo "$name: $cuts cuts"
}

scenario "apply over the game's list" game game.txt apply A.zip share-a 1 A
scenario "apply a third hero" AB game.txt apply C.zip share-c 1 C
scenario "apply the first hero's other skin" AB game.txt apply A2.zip share-a2 1 A
scenario "restore the first of two heroes" AB game.txt restore A
scenario "restore the last of two heroes" AB game.txt restore B
scenario "restore over the default list" A default.txt restore A
scenario "apply over an older record's line" old default.txt apply B.zip share-b 1 B
scenario "clear-all after two heroes" AB game.txt clear
scenario "reapply after a game update" updated update.txt reapply A B
scenario "clear-all after a game update" updated update.txt clear
scenario "apply in an empty Game" empty default.txt apply A.zip share-a 1 A
scenario "clear-all in an empty Game" empty default.txt clear
[ $failed = 0 ] && echo "list crash safety ok"

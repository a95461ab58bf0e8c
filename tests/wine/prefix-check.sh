#!/bin/bash
# The prefix script's display lock, with a stand-in for xvfb.sh:
#   prefix-check.sh PREFIX-SCRIPT
# Several programs of one test run start at once, each asking for the
# prefix's display. Exactly one may start it; the others must wait for it and
# then use it. Two starts at once kill each other's server: the second
# xvfb.sh stops the first one's Xvfb under the programs already using it.
set -euo pipefail
script=$1
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
trap 'kill $(cat "$WINEPREFIX.xvfb/servers" 2>/dev/null) 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# A copy of the script beside a stand-in that takes a while to start its
# server and notes every start, and any start made while another was under way.
mkdir -p "$work/bin"
cp "$script" "$work/bin/prefix.sh"
cat >"$work/bin/xvfb.sh" <<'STAND_IN'
#!/bin/bash
dir=$2
[ "$1" = start ] || exit 0
mkdir -p "$dir"
echo start >>"$dir/starts"
mkdir "$dir/starting" 2>/dev/null || echo overlap >>"$dir/overlaps"
rm -f "$dir/xvfb.pid" "$dir/xvfb.display"
sleep 0.5
# The server: a process that lives until the test ends, and does not hold
# the caller's output open.
sleep 600 </dev/null >/dev/null 2>&1 &
echo $! >"$dir/xvfb.pid"
echo $! >>"$dir/servers"
echo ":$$" >"$dir/xvfb.display"
rmdir "$dir/starting"
STAND_IN
chmod +x "$work/bin/prefix.sh" "$work/bin/xvfb.sh"

mkdir -p "$WINEPREFIX"
touch "$WINEPREFIX/.skinhelper-ready"
callers=4
for n in $(seq $callers); do
  "$work/bin/prefix.sh" display >"$work/display.$n" 2>"$work/err.$n" &
done
wait

starts=$(wc -l <"$WINEPREFIX.xvfb/starts")
[ "$starts" = 1 ] || fail "$callers callers at once started the display $starts times"
[ ! -s "$WINEPREFIX.xvfb/overlaps" ] || fail "a display was started while another one was starting"
expected=$(cat "$WINEPREFIX.xvfb/xvfb.display")
for n in $(seq $callers); do
  [ "$(cat "$work/display.$n")" = "$expected" ] ||
    fail "caller $n got display '$(cat "$work/display.$n")', not $expected: $(cat "$work/err.$n")"
done
[ "$failed" = 0 ] && echo "prefix display ok"
exit "$failed"

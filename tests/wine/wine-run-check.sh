#!/bin/bash
# The Wine wrapper's own behaviour, with a stand-in for Wine:
#   wine-run-check.sh WRAPPER FAKE-ROOT
# WRAPPER is wine-run configured with FAKE-ROOT as its source tree and
# FAKE-ROOT/prefix as its prefix. The stand-in `wine` takes its part for each
# start from the next line of $FAKE_WINE_PLAN:
#   silent N   prints nothing, ends with status N (Wine starting nothing)
#   err N      says something on stderr, ends with status N
#   out N      says something on stdout, ends with status N
#   echo       copies its input to stdout, says "to stderr" on stderr, status 0
#   pid        prints its own process id
#   stream     prints "ready", waits for the file $FAKE_WINE_GO, prints "done"
#   mixed      one line on stdout, one on stderr, one on stdout again
#   hang       prints GoogleTest's closing line, then never ends
#   stuck      prints a line of a test still running, then never ends
#   leak       leaves a process behind that holds its output, status 0
# The stand-in also answers the wrapper's look at a hanging program: the
# process finder names process 4242 when asked for the hanging program's
# mark, and winedbg lists its threads and echoes the commands it was given.
set -euo pipefail
wrapper=$1 root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir -p "$root/tests/wine" "$root/prefix.xvfb" "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$root/tests/wine/prefix.sh"
echo ":99" >"$root/prefix.xvfb/xvfb.display"
chmod +x "$root/tests/wine/prefix.sh"
cat >"$work/bin/wine" <<'EOF'
#!/bin/bash
case $1 in
  *wine-run-pids.exe)
    [ "$2" = "WINE_RUN_ID=$(cat "$FAKE_WINE_PLAN.mark" 2>/dev/null)" ] && echo 4242
    exit 0 ;;
  winedbg)
    if [ "$2 $3" = "--command info thread" ]; then
      printf 'process  tid      prio    name (all IDs are in hex)\n00001092 program.exe\n\t00001096    0     \n'
      printf '\t00001098    0     worker\n00000020 other.exe\n\t00000024    0     \n'
    elif [ "$2" = --file ] && [ "$4" = 4242 ]; then
      script=$(tr '\\' / <<<"${3#Z:}")
      sed 's/^/winedbg was asked: /' "$script"
    fi
    exit 0 ;;
esac
count=$(($(cat "$FAKE_WINE_PLAN.count" 2>/dev/null || echo 0) + 1))
echo "$count" >"$FAKE_WINE_PLAN.count"
read -r part value < <(sed -n "${count}p" "$FAKE_WINE_PLAN")
case $part in
  silent) exit "$value" ;;
  err) echo "a failure" >&2; exit "$value" ;;
  out) echo "a result"; exit "$value" ;;
  echo) cat; echo "to stderr" >&2 ;;
  pid) echo $$ ;;
  mixed) echo 1; echo 2 >&2; echo 3 ;;
  stream)
    echo ready
    for _ in $(seq 300); do [ -e "$FAKE_WINE_GO" ] && { echo done; exit 0; }; sleep 0.1; done
    echo "never released"; exit 1 ;;
  hang|stuck)
    echo "$WINE_RUN_ID" >"$FAKE_WINE_PLAN.mark"
    if [ "$part" = hang ]; then echo "[  PASSED  ] 1 test."; else echo "[ RUN      ] Stuck.Case"; fi
    exec sleep 300 ;;
  leak)
    sleep 300 &
    echo "left $!" ;;
esac
EOF
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH"

# run NAME PLAN...: runs the wrapper with the plan; sets status, out, err, starts.
run() {
  local name=$1
  shift
  export FAKE_WINE_PLAN="$work/$name.plan"
  printf '%s\n' "$@" >"$FAKE_WINE_PLAN"
  status=0
  "$wrapper" program.exe <"$work/input" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  err=$(cat "$work/$name.err") starts=$(cat "$FAKE_WINE_PLAN.count")
}
retried() { grep -c "^wine-run: Wine started nothing (status $1); starting it again\$" <<<"$err" || true; }

printf 'line one\nline\000two' >"$work/input"

# Starts that printed nothing and failed are tried again, at most twice, and
# the log says so each time.
run recovers "silent 5" "silent 1" "echo"
[ "$status" = 0 ] && [ "$starts" = 3 ] && [ "$(retried 5)" = 1 ] && [ "$(retried 1)" = 1 ] ||
  fail "two silent failures then a start: status $status, $starts starts, stderr: $err"
cmp -s "$work/recovers.out" "$work/input" || fail "the input did not reach the program unchanged"
[ "$(grep -v '^wine-run:' <<<"$err")" = "to stderr" ] || fail "stderr is not passed on: $err"
run gives_up "silent 7" "silent 7" "silent 7" "echo"
[ "$status" = 7 ] && [ "$starts" = 3 ] && [ "$(retried 7)" = 2 ] ||
  fail "three silent failures: status $status, $starts starts, stderr: $err"

# A program that said anything has run: its failure stands.
for said in err out; do
  run "said_$said" "$said 3" "echo"
  [ "$status" = 3 ] && [ "$starts" = 1 ] && [ "$(retried 3)" = 0 ] || fail "a failure that printed on $said was retried"
done
[ "$(cat "$work/said_out.out")" = "a result" ] && [ "$(cat "$work/said_err.err")" = "a failure" ] ||
  fail "the two streams were mixed"
run succeeds "echo"
[ "$status" = 0 ] && [ "$starts" = 1 ] || fail "a plain run: status $status, $starts starts"

# Both streams into one place keep the program's order.
for _ in 1 2 3; do
  printf 'mixed\n' >"$work/mixed.plan"
  rm -f "$work/mixed.plan.count"
  FAKE_WINE_PLAN="$work/mixed.plan" "$wrapper" program.exe </dev/null >"$work/mixed.out" 2>&1
  [ "$(cat "$work/mixed.out")" = $'1\n2\n3' ] || fail "the streams were reordered: $(cat "$work/mixed.out")"
done

# Output reaches the caller while the program runs.
export FAKE_WINE_GO="$work/go"
printf 'stream\n' >"$work/stream.plan"
FAKE_WINE_PLAN="$work/stream.plan" "$wrapper" program.exe </dev/null >"$work/stream.out" 2>&1 &
streaming=$!
for _ in $(seq 300); do grep -q ready "$work/stream.out" && break; sleep 0.1; done
touch "$FAKE_WINE_GO"
wait "$streaming" || true
[ "$(cat "$work/stream.out")" = $'ready\ndone' ] || fail "output was held back until the program ended: $(cat "$work/stream.out")"

# WINE_RUN_SAME_PID=1: Wine runs as the process the caller started.
printf 'pid\n' >"$work/pid.plan"
WINE_RUN_SAME_PID=1 FAKE_WINE_PLAN="$work/pid.plan" "$wrapper" program.exe >"$work/pid.out" &
started=$!
wait "$started"
[ "$(cat "$work/pid.out")" = "$started" ] || fail "Wine did not keep the process id $started: $(cat "$work/pid.out")"

# A program still running after GoogleTest's closing line, or after the
# time limit, is shown by winedbg thread by thread (its own threads only),
# killed, and fails; so does one that leaves its output held open.
for case in "hang|WINE_RUN_EXIT_WAIT=2|the program is still running 2 s after its closing line" \
  "stuck|WINE_RUN_TIMEOUT=3|the program is still running after the time limit of 3 s" \
  "leak|WINE_RUN_EXIT_WAIT=2|the program ended 2 s ago, but its output is still held open by:"; do
  IFS='|' read -r part setting reason <<<"$case"
  rm -f "$work/$part.plan.mark"
  began=$SECONDS
  env "$setting" FAKE_WINE_PLAN="$work/$part.plan" bash -c 'printf "%s\n" "$1" >"$FAKE_WINE_PLAN"; "$2" program.exe' \
    - "$part" "$wrapper" </dev/null >"$work/$part.out" 2>"$work/$part.err" && status=0 || status=$?
  err=$(cat "$work/$part.err")
  [ "$status" = 124 ] && grep -qF "wine-run: $reason" <<<"$err" ||
    fail "$part: status $status, stderr: $err"
  [ $((SECONDS - began)) -lt 60 ] || fail "$part: the wrapper waited for the program's own end"
  if [ "$part" = leak ]; then
    left=$(sed -n 's/^left //p' "$work/leak.out")
    grep -q "^$left sleep 300" <<<"$err" || fail "the holder $left is not named: $err"
    kill "$left" 2>/dev/null || true
  else
    grep -qx "winedbg was asked: bt 0x00001096" <<<"$err" && grep -qx "winedbg was asked: bt 0x00001098" <<<"$err" &&
      ! grep -q "bt 0x00000024" <<<"$err" || fail "$part: not every thread of the program was shown: $err"
    ! grep -lzx "WINE_RUN_ID=$(cat "$work/$part.plan.mark")" /proc/[0-9]*/environ >/dev/null 2>&1 ||
      fail "$part: the program was not killed"
  fi
done

[ "$failed" = 0 ] && echo "wine-run ok"
exit "$failed"

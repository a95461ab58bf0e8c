#!/bin/bash
# wine-run's watch over a program that hangs, under Wine, with a stand-in:
#   hang-check.sh WINE-RUN NEVER-ENDS-EXE
# The stand-in waits forever on its main thread and on a worker, once after
# printing GoogleTest's closing line and once without it. Each time the run
# must fail with status 124, say why, show both threads' backtraces (their
# waiting functions by name) and leave no process of the stand-in behind.
set -uo pipefail
run=$1 exe=$2
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# check NAME ARGUMENT REASON: runs the stand-in through wine-run.
check() {
  local name=$1 argument=$2 reason=$3 status=0 out
  out=$("$run" "$exe" "$argument" 2>&1) || status=$?
  printf -- '---- %s: status %s\n%s\n' "$name" "$status" "$out"
  [ "$status" = 124 ] || fail "$name: status $status, not 124"
  grep -qF "wine-run: $reason" <<<"$out" || fail "$name: the reason is not given"
  grep -q "HangsAfterItsLastLine" <<<"$out" || fail "$name: the main thread's wait is not in the dump"
  grep -q "WaitsOnAWorker" <<<"$out" || fail "$name: the worker's wait is not in the dump"
  if ps -eo args | grep -v grep | grep -qi "never_ends.exe $argument"; then
    fail "$name: the stand-in still runs"
  fi
}

WINE_RUN_EXIT_WAIT=3 check after_passing passed "the program is still running 3 s after its closing line"
WINE_RUN_TIMEOUT=30 check without_closing_line silent "the program is still running after the time limit of 30 s"
[ "$failed" = 0 ] && echo "wine-run hangs shown"
exit "$failed"

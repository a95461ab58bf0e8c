# Shared steps of the end-to-end scripts. Needs WINE_RUN, WINEPREFIX, E2E_OUT.
set -eu
# The X display of the build's Wine prefix.
DISPLAY=$("$(dirname "$0")/../wine/prefix.sh" display)
export DISPLAY
mkdir -p "$E2E_OUT"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The window of process $1 once it is visible (Wine's X window carries the
# Windows process id in _NET_WM_PID).
wait_window() {
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; its exit code.
wait_exit() {
  for _ in $(seq $(( $2 * 10 ))); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  kill "$1" 2>/dev/null || true
  fail "process $1 still running after $2 s"
}

# A Linux path as Wine sees it (drive Z: is the root).
win_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Waits up to $2 seconds for the component dump $1 to hold a line matching $3.
wait_model() {
  for _ in $(seq $(( $2 * 10 ))); do
    grep -q -- "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "model never showed: $3" >&2
  cat "$1" >&2 2>/dev/null || true
  return 1
}

# The visible window titled exactly $1, waiting up to $2 seconds.
wait_title() {
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

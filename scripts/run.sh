#!/bin/sh
# Builds skinhelper.exe and starts it under Wine, on the desktop's display (or
# on a private Xvfb when there is none), in a Wine prefix of its own.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export LANG="${LANG:-C.UTF-8}"
cmake --preset windows >/dev/null
cmake --build --preset windows --target skinhelper skinhelper-cli
export WINEPREFIX="$PWD/build/windows/run-prefix" WINEDEBUG=-all
tests/wine/prefix.sh ensure
if [ -z "${DISPLAY:-}" ]; then
  DISPLAY=$(tests/wine/prefix.sh display)
  export DISPLAY
  echo "No desktop display: the window opens on the private display $DISPLAY."
fi
exec wine build/windows/src/skinhelper.exe "$@"

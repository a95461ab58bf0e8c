#!/bin/sh
# Builds skinhelper.exe and starts it under Wine in the demo world: a demo game
# folder, a catalogue of 129 heroes, and a loopback server that plays the
# maker's site, the cloud service and the file server, so the whole tool works
# offline. The window opens on the desktop's display, or on a private Xvfb
# when there is none. The server stops when the program ends.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export LANG="${LANG:-C.UTF-8}"
case "$LANG" in *UTF-8 | *utf8) ;; *) export LANG=C.UTF-8 ;; esac

# The demo world's tools are native programs; the tool is a Windows one.
cmake --preset native >/dev/null
cmake --build --preset native --target skinhelper-demo skinhelper-testserver
cmake --preset windows >/dev/null
cmake --build --preset windows --target skinhelper skinhelper-cli trusted-run

export WINEPREFIX="$PWD/build/windows/run-prefix" WINEDEBUG=-all
tests/wine/prefix.sh ensure
if [ -z "${DISPLAY:-}" ]; then
  DISPLAY=$(tests/wine/prefix.sh display)
  export DISPLAY
  echo "No desktop display: the window opens on the private display $DISPLAY."
fi

world="$PWD/build/demo"
program="$world/program"
export DEMO_TOOL="$PWD/build/native/tools/demo/skinhelper-demo"
export SERVER_TOOL="$PWD/build/native/tools/server/skinhelper-testserver"
# The skin archives come over https; this prefix trusts the world's own
# authority while the world runs.
export DEMO_HTTPS=1 TRUST_TOOL="$PWD/build/windows/tests/trust/trusted-run.exe"
trap 'tools/demo/world.sh stop "$world"' EXIT INT TERM
echo "Making the demo world in $world (about half a minute)..."
hosts=$(tools/demo/world.sh start "$world" "$program")
cp build/windows/src/skinhelper.exe "$program/"
echo "Loopback server: http://${hosts% *}/ (skin archives over https://localhost:$(cut -d' ' -f3 "$world/ports")/)"
echo "Game folder: $world/game"
echo "Watch the archive list: $world/game/Game/ClientZips.txt"
wine "$program/skinhelper.exe" "$@"

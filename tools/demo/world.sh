#!/bin/sh
# The demo world: a game folder, a catalogue, and a loopback server playing the
# maker's site, the cloud service and the file server, all on 127.0.0.1.
#
#   world.sh start OUT PROGRAMDIR [skinhelper-demo options...]
#       starts the server (OUT/server.pid), makes OUT/game and OUT/sj.edb and
#       the server's files, and puts sj.edb and x.ini (hosts: the server)
#       into PROGRAMDIR; sets the game's registry value when WINEPREFIX is set.
#       Prints the server's host:port.
#   world.sh stop OUT
#
# DEMO_TOOL names skinhelper-demo, SERVER_TOOL skinhelper-testserver (both
# native programs).
#
# With DEMO_HTTPS=1 the skin archives come over https: the server also speaks
# TLS with the world's own authority (OUT/tls/ca.pem, made once) and the
# outlink endpoint answers with addresses on its TLS port. With WINEPREFIX
# set, TRUST_TOOL (trusted-run.exe) makes that prefix trust the authority
# until the world stops; natively, pass SSL_CERT_FILE=OUT/tls/ca.pem.
set -eu
command=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The authority trusted, or no longer, by the Wine prefix.
trust() {
  [ -n "${WINEPREFIX:-}" ] && [ -n "${TRUST_TOOL:-}" ] || return 0
  wine "$TRUST_TOOL" "$1" "Z:$out/tls/ca.pem" </dev/null >/dev/null 2>&1
}

stop() {
  pid=$(cat "$out/server.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -f "$out/server.pid"
  if [ -f "$out/trusted" ]; then trust --remove || true; rm -f "$out/trusted"; fi
}

case "$command" in
stop) stop; exit 0 ;;
start) ;;
*) echo "usage: world.sh start OUT PROGRAMDIR [options] | stop OUT" >&2; exit 2 ;;
esac

program=$3
shift 3
: "${DEMO_TOOL:?DEMO_TOOL is not set}" "${SERVER_TOOL:?SERVER_TOOL is not set}"
stop
mkdir -p "$out/server" "$program"
rm -f "$out/ports" "$out/server/routes.json" "$out/server/routes.json.loaded"
tls=
if [ "${DEMO_HTTPS:-}" = 1 ]; then
  [ -f "$out/tls/good.pem" ] || sh "$here/../../tests/support/make-test-certs.sh" "$out/tls"
  tls="--tls $out/tls"
fi

# The server first: its port goes into every address of the world. It must
# not keep the caller's output open.
# shellcheck disable=SC2086 # $tls is two words or none
setsid "$SERVER_TOOL" --port-file "$out/ports" --routes "$out/server/routes.json" $tls \
  </dev/null >/dev/null 2>"$out/server.log" &
echo $! >"$out/server.pid"
for _ in $(seq 100); do [ -s "$out/ports" ] && break; sleep 0.1; done
[ -s "$out/ports" ] || { cat "$out/server.log" >&2; echo "the loopback server did not start" >&2; exit 1; }
read -r port silent good _ <"$out/ports"
host=127.0.0.1:$port
if [ -n "$tls" ]; then
  set -- --archive-site "https://localhost:$good" "$@"
fi

"$DEMO_TOOL" "$out/game" "$out/sj.edb" --share-host "$host" --server "$out/server" "$@" >/dev/null
kill -HUP "$(cat "$out/server.pid")"
for _ in $(seq 100); do [ -f "$out/server/routes.json.loaded" ] && break; sleep 0.1; done
[ -f "$out/server/routes.json.loaded" ] || { echo "the loopback server did not take the routes" >&2; exit 1; }

cp "$out/sj.edb" "$program/sj.edb"
# x.ini: the hosts of the world; the catalogue's version as the program
# stores it after a refresh.
printf '[settings]\r\nmakerHost=%s\r\napiHost=%s\r\n[gg]\r\ng=1\r\n' "$host" "$host" >"$program/x.ini"

if [ -n "${WINEPREFIX:-}" ]; then
  # A prefix that is not ready yet would be made again, without this value.
  "$(dirname "$0")/../../tests/wine/prefix.sh" ensure
  game=$(printf 'Z:%s' "$(cd "$out/game" && pwd)" | tr / '\\')
  wine reg add 'HKLM\SOFTWARE\Tencent\LOL' /v InstallPath /t REG_SZ /d "$game" /reg:32 /f \
    </dev/null >/dev/null 2>&1
  if [ -n "$tls" ] && [ -n "${TRUST_TOOL:-}" ]; then
    trust --add || { echo "the Wine prefix does not trust the demo authority" >&2; exit 1; }
    : >"$out/trusted"
  fi
fi
echo "$host $silent"

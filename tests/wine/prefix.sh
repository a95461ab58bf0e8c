#!/bin/sh
# The Wine prefix of a build: made once, with fonts that show Chinese.
#   prefix.sh ensure   make the prefix when it is missing
#   prefix.sh start    ensure, then start the prefix's X display and its
#                      wineserver when they are not running
#   prefix.sh display  print the prefix's X display, starting it when needed
#   prefix.sh stop     stop the wineserver and the display
# WINEPREFIX names the prefix; WINE_RUN_DESKTOP, when set, the program that
# holds its desktop open (tests/wine/WineRunDesktop.cpp).
set -eu
: "${WINEPREFIX:?WINEPREFIX is not set}"
export WINEDEBUG=-all

ensure() {
  [ -f "$WINEPREFIX/.skinhelper-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.skinhelper-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    # No Mono or Gecko install prompts while booting.
    WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w
    # Wine's own fonts are not loaded from /usr/share/wine/fonts by Debian's
    # build, and GDI+ needs Tahoma; WenQuanYi Micro Hei draws Chinese.
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
    cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/" 2>/dev/null || true
    link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
    for face in "System" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
      wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f \
        </dev/null >/dev/null 2>&1
    done
    wineserver -w
    touch "$WINEPREFIX/.skinhelper-ready"
  ) 9>"$WINEPREFIX.lock"
}

# Every Wine program of the prefix sees the same private X display: the first
# one to need a desktop window fixes its display driver for the whole
# prefix, and a console test that comes first without a display leaves every
# later window unable to open.
display_up() {
  (
    flock 9
    pid=$(cat "$WINEPREFIX.xvfb/xvfb.pid" 2>/dev/null || true)
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
      # Xvfb must not inherit the lock.
      "$(dirname "$0")/xvfb.sh" start "$WINEPREFIX.xvfb" </dev/null >/dev/null 9>&-
    fi
    # Not the last command above: dash runs a subshell's last command in the
    # subshell's own process, so its "9>&-" would drop the lock while Xvfb
    # starts, and a second caller would start another Xvfb and kill this one
    # under the first caller's programs.
    :
  ) 9>"$WINEPREFIX.lock"
  DISPLAY=$(cat "$WINEPREFIX.xvfb/xvfb.display")
  export DISPLAY
}

# One persistent wineserver for the prefix: later programs start in a tenth of
# a second instead of three. It must not hold the caller's output open, or a
# test runner waiting for the end of that output waits forever. When a server
# already runs, this returns at once. The first program also starts Wine's
# services, which keep the output of that program: let it be a quiet one.
serve() {
  if wineserver -p </dev/null >/dev/null 2>&1; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
}

# The desktop's process, explorer.exe, is started by the first program that
# needs a window, with that program's standard error, and lives while any
# program uses the desktop: a test program that started it left its output
# open behind it, and the test runner waited for the end of that output for
# as long as other tests kept a window. Started here with no output, and
# kept in use by $WINE_RUN_DESKTOP while the wineserver runs.
desktop() {
  [ -n "${WINE_RUN_DESKTOP:-}" ] || return 0
  (
    flock 9
    pid=$(cat "$WINEPREFIX.desktop.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && grep -qa wine-run-desktop "/proc/$pid/cmdline" 2>/dev/null; then exit 0; fi
    rm -f "$WINEPREFIX.desktop.out"
    wine "$WINE_RUN_DESKTOP" </dev/null >"$WINEPREFIX.desktop.out" 2>&1 9>&- &
    echo $! >"$WINEPREFIX.desktop.pid"
    # It says "ready" once the desktop's process runs.
    for _ in $(seq 600); do
      grep -q ready "$WINEPREFIX.desktop.out" 2>/dev/null && exit 0
      kill -0 $! 2>/dev/null || break
      sleep 0.1
    done
    echo "prefix.sh: the desktop did not start: $(cat "$WINEPREFIX.desktop.out")" >&2
    exit 1
  ) 9>"$WINEPREFIX.lock"
}

case "${1:-}" in
  ensure) ensure ;;
  start) ensure; display_up; serve; desktop ;;
  display) display_up; echo "$DISPLAY" ;;
  stop)
    wineserver -k 2>/dev/null || true
    rm -f "$WINEPREFIX.desktop.pid"
    "$(dirname "$0")/xvfb.sh" stop "$WINEPREFIX.xvfb" ;;
  *) echo "usage: prefix.sh ensure|start|display|stop" >&2; exit 2 ;;
esac

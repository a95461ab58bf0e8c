#!/bin/sh
# The release zip as a player meets it, under Wine: unzipped into a fresh
# folder with the sample x.ini and no game folder known, its CLI runs the
# start-up check, its window opens, lays out its home page and closes with
# code 0; the stripped programs keep their icon and version resource.
# Needs ZIP (the zip that package-twice.sh made), VERSION, VERSION_CHECK and
# ICON_CHECK (Windows programs of the build) besides what lib.sh needs.
. "$(dirname "$0")/../e2e/lib.sh"

run="$E2E_OUT/release-zip"
dir="$run/换肤助手"
rm -rf "$run" && mkdir -p "$run"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$ZIP" "$dir"
[ -f "$dir/x.ini" ] || fail "no x.ini in the zip"
# No game directory in the registry (the 32-bit view the program reads).
"$WINE_RUN" reg delete 'HKLM\SOFTWARE\Tencent\LOL' /reg:32 /f >/dev/null 2>&1 || true

# The CLI: the start-up check with the sample settings (no host: no request).
out=$("$WINE_RUN" "$dir/skinhelper-cli.exe" check --dir "$(win_path "$dir")") || fail "check failed: $out"
echo "$out" | grep -q '"announcedVersion":0,"updateNotice":false' || fail "check printed: $out"

# The version resource and the icon, as Explorer reads them.
resource=$("$WINE_RUN" "$VERSION_CHECK" "$(win_path "$dir/skinhelper.exe")" | tr -d "\r") || fail "no version resource"
echo "$resource"
echo "$resource" | grep -qx "ProductVersion=$VERSION" || fail "product version is not $VERSION"
echo "$resource" | grep -qx "ProductName=蔓果英雄联盟换肤助手" || fail "wrong product name"
echo "$resource" | grep -q "^LegalCopyright=Copyright" || fail "no copyright"
"$WINE_RUN" "$ICON_CHECK" "$(win_path "$dir/skinhelper.exe")" | grep -q "16 32 48 256 px" || fail "the icon is lost"

# The window, from the unzipped folder.
"$WINE_RUN" "$dir/skinhelper.exe" --testing "$(win_path "$run")" 2>"$run/exe.err" &
pid=$!
trap 'if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi' EXIT
window=$(wait_window "$pid") || { cat "$run/exe.err" >&2; fail "no window appeared"; }
model="$run/model.txt"
wait_model "$model" 30 '^(screen) ' || fail "the window laid out nothing"
[ "$(xdotool getwindowname "$window")" = "蔓果英雄联盟换肤助手" ] || fail "another window: $(xdotool getwindowname "$window")"
click_at 退出按钮
wait_exit "$pid" 30 || fail "exit code $?"
pid=
echo "the zip's programs start from a fresh folder"

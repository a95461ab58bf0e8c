#!/bin/sh
# Packages one Windows build twice, two seconds apart (a zip time taken from
# the clock would differ), into OUT/a and OUT/b: the two zips and their
# SHA-256 files must be the same bytes, and the .sha256 must be the zip's.
#   package-twice.sh SOURCE_DIR BUILD_DIR OUT
set -eu
source=$1 build=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
"$source/scripts/package.sh" --no-build --build-dir "$build" --out "$out/a" >/dev/null
sleep 2
"$source/scripts/package.sh" --no-build --build-dir "$build" --out "$out/b" >/dev/null
zip=$(cd "$out/a" && ls skinhelper-*-win64.zip)
cmp "$out/a/$zip" "$out/b/$zip" || { echo "FAIL: two packagings of one build differ"; exit 1; }
cmp "$out/a/$zip.sha256" "$out/b/$zip.sha256"
(cd "$out/a" && sha256sum -c "$zip.sha256" >/dev/null) || { echo "FAIL: $zip.sha256 is not the zip's"; exit 1; }
python3 - "$out/a/$zip" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
want = ["skinhelper.exe", "skinhelper-cli.exe", "x.ini", "使用说明.txt", "licenses/libraries.txt"]
missing = [n for n in want if n not in names]
assert not missing, f"missing from the zip: {missing}"
assert any(n.startswith("licenses/") and n != "licenses/libraries.txt" for n in names), "no licence text"
for info in z.infolist():
    assert info.extra == b"", f"{info.filename} has extra fields"
print(" ".join(names))
PY
echo "same SHA-256 twice: $(cut -d' ' -f1 "$out/a/$zip.sha256")"

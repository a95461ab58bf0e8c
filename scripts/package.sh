#!/bin/sh
# Makes the release: dist/skinhelper-VERSION-win64.zip and its .sha256, from
# the Windows build (the `windows` preset's folder unless --build-dir says
# otherwise), which it brings up to date first unless --no-build is given.
# VERSION is the project's version (project() in CMakeLists.txt); every file
# in the zip has the time of the last commit (SOURCE_DATE_EPOCH), so two
# builds of one commit give the same zip, byte for byte.
#   scripts/package.sh [--build-dir DIR] [--out DIR] [--no-build]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"
out="$root/dist"
make=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-build) make=0; shift ;;
    *) echo "usage: scripts/package.sh [--build-dir DIR] [--out DIR] [--no-build]" >&2; exit 2 ;;
  esac
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    { echo "package.sh: not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

if [ "$make" = 1 ]; then
  "$root/scripts/install-deps.sh"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build" --target skinhelper skinhelper-cli
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
# The licence check of the release: no LGPL library inside, only Windows' own DLLs imported.
python3 "$root/scripts/release/libraries.py" --build-dir "$build" \
  "$build/src/skinhelper.exe" "$build/src/skinhelper.exe.map" \
  "$build/src/skinhelper-cli.exe" "$build/src/skinhelper-cli.exe.map" >/dev/null
python3 "$root/scripts/release/package.py" --build-dir "$build" --source-dir "$root" --out "$out" \
  --version "$version" --epoch "$SOURCE_DATE_EPOCH"

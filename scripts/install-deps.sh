#!/bin/sh
# Installs the Debian packages that building, running and testing need, when
# some are missing. As root it runs apt-get itself; otherwise it says what to run.
set -eu
packages="cmake ninja-build ccache pkg-config g++ clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth xdotool imagemagick xclip jq x11-utils fonts-wqy-microhei
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgcrypt20-dev zlib1g-dev libz-mingw-w64-dev python3
  libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Run as root: apt-get update && apt-get install --no-install-recommends$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends $missing

#!/bin/sh
# The checker must name the fixture's upward includes, and nothing else, and
# fail: a checker that finds nothing would pass every tree.
set -u
out=$(sh "$1" "$2")
rc=$?
echo "$out"
[ "$rc" = 1 ] && [ "$out" = "app/Draws.cpp: pack/win32/HostWindow.h
catalog/Reaches.cpp: skins/ShareLink.h" ]

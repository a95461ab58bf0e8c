#!/bin/sh
# The checker must name the fixture's upward includes and its stale waiver,
# and nothing else, and fail: a checker that finds nothing would pass every
# tree.
set -u
out=$(sh "$1" "$2/src" "$2/unit" "$2/waivers")
rc=$?
echo "$out"
[ "$rc" = 1 ] && [ "$out" = "app/Draws.cpp: pack/win32/HostWindow.h
catalog/Reaches.cpp: skins/ShareLink.h
tests/unit/skins/ReachesTest.cpp: app/Globals.h
tests/unit/skins/ReachesTest.cpp: unit/ui/HeroListTestKit.h
waived but not found: tests/unit/ui/GoneTest.cpp: app/Globals.h" ]

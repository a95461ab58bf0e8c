#!/bin/sh
# Checks every source file under SRC against its folder's allowed includes:
# a folder uses only the layers below it (see src/CMakeLists.txt). With
# UNIT, checks the unit tests the same way: tests/unit/<layer>/ includes only
# what its layer may, the test helpers (tests/support, tests/trust) and the
# kits of its own folder. WAIVERS lists "file: include" lines still allowed.
# Prints each upward or sideways include as "file: include" and fails when
# any is found, or when a waiver no longer matches an include.
set -eu
src=${1:?usage: check-layers.sh SRC_DIR [UNIT_TESTS_DIR [WAIVERS]]}
unit=${2:-}
waivers=${3:-}

# The layer a path under src/ belongs to.
layer_of() {
    case $1 in
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

# The layers a layer may include, itself included.
allowed() {
    case $1 in
        base) echo "base" ;;
        platform) echo "base platform" ;;
        net) echo "base platform net" ;;
        catalog) echo "base platform catalog" ;;
        skins) echo "base platform net catalog skins" ;;
        remote) echo "base platform net catalog skins remote" ;;
        # The component pack knows nothing of heroes; only the window layer
        # uses it, so app and cli reach it through ui.
        pack) echo "base platform pack" ;;
        ui) echo "base platform net catalog skins remote pack ui" ;;
        app) echo "base platform net catalog skins remote ui app" ;;
        cli) echo "base platform net catalog skins remote cli" ;;
        *) echo "" ;;
    esac
}

# True when a test of layer $1, which may use the layers $3, may include $2
# beyond its layer's own rule: the test helpers, the kits of its own folder
# and of the layers it may use, the code page's Gbk that every test writes
# its Chinese texts with, and the pack's headless host that the program's
# tests run the main window on.
test_helper() {
    case $2 in
        support/* | trust/*) return 0 ;;
        unit/*/*)
            kit=${2#unit/}
            for layer in $3; do
                [ "${kit%%/*}" = "$layer" ] && return 0
            done
            return 1
            ;;
        */*) ;;
        *) return 0 ;;
    esac
    [ "$2" = platform/CodePage.h ] && return 0
    [ "$1" = app ] && [ "$2" = pack/HeadlessHost.h ] && return 0
    return 1
}

bad=0
seen=""

# check DIR LABEL TESTS: every file under DIR; LABEL prefixes the names shown.
check() {
    files=$(cd "$1" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort)
    for file in $files; do
        own=$(layer_of "$file")
        may=$(allowed "$own")
        [ "$3" = tests ] && [ "$own" = support ] && may="base platform"
        if [ -z "$may" ]; then
            echo "$2$file: in no layer"
            bad=1
            continue
        fi
        for include in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1/$file"); do
            used=$(layer_of "$include")
            ok=0
            for layer in $may; do
                [ "$used" = "$layer" ] && ok=1
            done
            [ $ok = 0 ] && [ "$3" = tests ] && test_helper "$own" "$include" "$may" && ok=1
            if [ $ok = 0 ] && [ -n "$waivers" ] && grep -qxF "$2$file: $include" "$waivers"; then
                seen="$seen|$2$file: $include"
                ok=1
            fi
            if [ $ok = 0 ]; then
                echo "$2$file: $include"
                bad=1
            fi
        done
    done
}

check "$src" "" src
[ -n "$unit" ] && check "$unit" "tests/unit/" tests
if [ -n "$waivers" ]; then
    while IFS= read -r line; do
        case $line in '' | '#'*) continue ;; esac
        case "$seen|" in
            *"|$line|"*) ;;
            *)
                echo "waived but not found: $line"
                bad=1
                ;;
        esac
    done <"$waivers"
fi
exit $bad

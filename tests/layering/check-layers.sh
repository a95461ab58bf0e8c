#!/bin/sh
# Checks every source file under SRC against its folder's allowed includes:
# a folder uses only the layers below it (see src/CMakeLists.txt). Prints
# each upward or sideways include as "file: include" and fails when any is
# found.
set -eu
src=${1:?usage: check-layers.sh SRC_DIR}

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

bad=0
files=$(cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort)
for file in $files; do
    own=$(layer_of "$file")
    may=$(allowed "$own")
    if [ -z "$may" ]; then
        echo "$file: in no layer"
        bad=1
        continue
    fi
    for include in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$src/$file"); do
        used=$(layer_of "$include")
        ok=0
        for layer in $may; do
            [ "$used" = "$layer" ] && ok=1
        done
        if [ $ok = 0 ]; then
            echo "$file: $include"
            bad=1
        fi
    done
done
exit $bad

#!/bin/sh
# download-two.sh DIR BODY FIRST SECOND PROGRAM [ARGUMENTS...]: two CLI
# processes download the addresses FIRST and SECOND at the same time into a
# fresh DIR under one name, 皮肤.zip (two shares whose archives share a name),
# then prints each one's status and the names left in DIR, and whether each
# is byte for byte BODY.
set -u
dir=$1 body=$2 first=$3 second=$4
shift 4
rm -rf "$dir"
mkdir -p "$dir"
"$@" download "$first" "$dir" 皮肤.zip --connections 2 >"$dir.first" 2>&1 &
one=$!
"$@" download "$second" "$dir" 皮肤.zip --connections 2 >"$dir.second" 2>&1 &
two=$!
status=0
wait "$one" || status=$?
echo "first: exit $status"
status=0
wait "$two" || status=$?
echo "second: exit $status"
for f in "$dir"/*; do
    [ -e "$f" ] || continue
    if cmp -s "$f" "$body"; then
        echo "left: ${f##*/} = body"
    else
        echo "left: ${f##*/} != body"
    fi
done
rm -f "$dir.first" "$dir.second"
echo "done"

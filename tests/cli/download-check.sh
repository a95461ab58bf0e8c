#!/bin/sh
# download-check.sh DIR BODY OLD COMMAND [ARGUMENTS...]: runs a download into a
# fresh DIR (holding one file named OLD with "old" in it, unless OLD is "-"),
# then prints the names left in DIR and whether each is byte for byte BODY.
set -u
dir=$1 body=$2 old=$3
shift 3
rm -rf "$dir"
mkdir -p "$dir"
[ "$old" = - ] || printf old >"$dir/$old"
status=0
"$@" || status=$?
for f in "$dir"/*; do
    [ -e "$f" ] || continue
    if cmp -s "$f" "$body"; then
        echo "left: ${f##*/} = body"
    else
        echo "left: ${f##*/} != body"
    fi
done
echo "done"
exit "$status"

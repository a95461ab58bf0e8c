#!/bin/sh
# The README's CLI examples print exactly what the recorded run printed:
#   readme-examples-check.sh EXPECTED CLI DEMO SERVER WORK
set -u
expected=$1
shift
sh "$(dirname "$0")/readme-examples.sh" "$@" >"$4.out" 2>&1
diff -u "$expected" "$4.out" && echo "readme examples unchanged"

#!/bin/bash
# One start of the program through the check command, against the loopback
# server of with-server.sh:
#   check.sh PORT DIR OLD|- STORED|- DOCUMENT DOWNLOAD-PATH CLI [ARGUMENTS...]
# DIR is made afresh as the program's directory, with OLD as its sj.edb and
# STORED as x.ini's catalogue version. The server then serves DOCUMENT (UTF-8,
# "@PORT@" standing for its port) in code page 936 as the configuration
# document, and an outlink reply whose address is DOWNLOAD-PATH on itself.
set -eu
port=$1 dir=$2 old=$3 stored=$4 document=$5 download=$6
shift 6
rm -rf "$dir" && mkdir -p "$dir"
[ "$old" = - ] || cp "$old" "$dir/sj.edb"
[ "$stored" = - ] || printf '[gg]\r\ng=%s\r\n' "$stored" >"$dir/x.ini"

# A route through the server's control endpoint (bash's /dev/tcp: no client needed).
route() {
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'POST /_control/route HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %s\r\nConnection: close\r\n\r\n%s' \
        "${#1}" "$1" >&3
    grep -q '^HTTP/1.1 200' <&3 || { echo "route refused: $1" >&2; exit 1; }
    exec 3<&-
}
hex=$(printf '%s' "${document//@PORT@/$port}" | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n')
route "{\"path\":\"/guanggaowei/gengxin.txt\",\"bodyHex\":\"$hex\"}"
route "{\"path\":\"/newcgi/outlink.fcg\",\"method\":\"POST\",\"body\":\"{\\\"download_url\\\": \\\"http://127.0.0.1:$port$download\\\"}\"}"
"$@"

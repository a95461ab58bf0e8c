# Sourced by the CLI tests: post_route JSON gives the loopback server on
# $port one more route (POST /_control/route).
post_route() {
    local body=$1 length
    length=$(LC_ALL=C; printf '%s' "$body" | wc -c)
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'POST /_control/route HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %s\r\nConnection: close\r\n\r\n%s' \
        "$length" "$body" >&3
    cat <&3 >/dev/null
    exec 3<&-
}

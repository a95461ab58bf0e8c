#!/bin/sh
# Makes the test certificates into DIR: a test authority (ca.pem, the one file
# a test trusts) and, each as NAME.pem with its key NAME.key:
#   good        for localhost and 127.0.0.1, signed by the test authority
#   wrongname   for another name, signed by the test authority
#   expired     for localhost, signed by the test authority, no longer valid
#   selfsigned  for localhost, signed by itself
#   unknownca   for localhost, signed by an authority nobody trusts (sent alone)
#   wrongusage  for localhost, signed by the test authority, for client authentication only
#   make-test-certs.sh DIR
set -eu
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
work=$(mktemp -d "$dir/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

authority() { # NAME SUBJECT
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/$1.key" -out "$work/$1.pem" -days 3650 \
        -subj "$2" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        2>/dev/null
}
# NAME SAN AUTHORITY DAYS [EXTENDEDKEYUSAGE]
leaf() {
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=%s\n' "$2" "${5:-serverAuth}" >"$work/$1.ext"
    openssl req -new -newkey rsa:2048 -nodes -keyout "$work/$1.key" -out "$work/$1.csr" -subj "/CN=$1" 2>/dev/null
    openssl x509 -req -in "$work/$1.csr" -CA "$work/$3.pem" -CAkey "$work/$3.key" -CAcreateserial \
        -days "$4" -extfile "$work/$1.ext" -out "$work/$1.pem" 2>/dev/null
}

authority ca "/CN=skinhelper test authority"
authority stranger "/CN=skinhelper unknown authority"
leaf good "DNS:localhost,IP:127.0.0.1" ca 3650
leaf wrongname "DNS:other.invalid" ca 3650
leaf expired "DNS:localhost,IP:127.0.0.1" ca -1
leaf unknownca "DNS:localhost,IP:127.0.0.1" stranger 3650
leaf wrongusage "DNS:localhost,IP:127.0.0.1" ca 3650 clientAuth
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$work/selfsigned.ext"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/selfsigned.key" -out "$work/selfsigned.pem" -days 3650 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null

for name in ca good wrongname expired selfsigned unknownca wrongusage; do
    cp "$work/$name.pem" "$dir/$name.pem"
done
for name in good wrongname expired selfsigned unknownca wrongusage; do
    cp "$work/$name.key" "$dir/$name.key"
done

#!/usr/bin/env bash
# Signs an update feed: writes "TEMBRA " + the hexadecimal RSA signature
# (PKCS#1 v1.5, SHA-256) of the data as the first line, then the data itself.
#
#   tools/sign-feed.sh <private-key.pem> <feed-data.json> [<signed-feed>]
#
# The private key never belongs in the repository. The public half, as the
# program expects it (hexadecimal DER SubjectPublicKeyInfo), is printed by
#   openssl pkey -in <private-key.pem> -pubout -outform DER | xxd -p -u | tr -d '\n'
# and goes into the build setting KS_UPDATE_PUBLIC_KEY.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <private-key.pem> <feed-data.json> [<signed-feed>]" >&2
  exit 2
fi
key=$1
data=$2
out=${3:-/dev/stdout}

if [ ! -r "$key" ]; then
  echo "sign-feed: cannot read the key file: $key" >&2
  exit 1
fi
if [ ! -r "$data" ]; then
  echo "sign-feed: cannot read the feed data: $data" >&2
  exit 1
fi
bits=$(openssl pkey -in "$key" -noout -text 2>/dev/null | sed -n 's/.*Private-Key: (\([0-9]*\) bit.*/\1/p' | head -n 1)
if [ -z "$bits" ] || [ "$bits" -lt 2048 ]; then
  echo "sign-feed: the key must be an RSA key of at least 2048 bits" >&2
  exit 1
fi

signature=$(openssl dgst -sha256 -sign "$key" "$data" | od -An -v -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')
if [ -z "$signature" ]; then
  echo "sign-feed: signing failed" >&2
  exit 1
fi

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  printf 'TEMBRA %s\n' "$signature"
  cat "$data"
} >"$tmp"
if [ "$out" = /dev/stdout ]; then
  cat "$tmp"
else
  mv "$tmp" "$out"
  trap - EXIT
fi

#!/usr/bin/env bash
# Signs a Windows program or module in place with Authenticode through osslsigncode.
# The certificate's password is read from a file by osslsigncode itself, so that it
# appears on no command line and in no log.
# Usage: sign-authenticode.sh <osslsigncode> <certificate.p12> <password file> <timestamp URL or ""> <file>
set -euo pipefail
osslsigncode=$1 pkcs12=$2 passfile=$3 timestamp=$4 file=$5
signed="$file.signing"
rm -f "$signed"
args=(sign -pkcs12 "$pkcs12" -readpass "$passfile" -h sha256 -n "Korvane Setup")
[ -z "$timestamp" ] || args+=(-ts "$timestamp")
"$osslsigncode" "${args[@]}" -in "$file" -out "$signed" >/dev/null
mv -f "$signed" "$file"

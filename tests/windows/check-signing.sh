#!/usr/bin/env bash
# Signs a copy of a Windows program the way the build does for a vendor's certificate,
# with a throw-away code-signing certificate, and checks the signature with
# osslsigncode verify; an unsigned copy must fail that check.
# Usage: check-signing.sh <osslsigncode> <sign-authenticode.sh> <program.exe>
set -euo pipefail
osslsigncode=$1 sign=$2 program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
  -subj "/CN=Throw-away code-signing authority" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign
quiet openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Korvane test signer"
printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' >signer.ext
quiet openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
  -extfile signer.ext -out signer.pem
umask 077
head -c 18 /dev/urandom | base64 >password
quiet openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
  -passout file:password
cp "$program" unsigned.exe
cp "$program" signed.exe
"$sign" "$osslsigncode" signer.p12 password "" signed.exe
"$osslsigncode" verify -CAfile ca.pem -in signed.exe
if "$osslsigncode" verify -CAfile ca.pem -in unsigned.exe >/dev/null 2>&1; then
  echo "an unsigned program passed the check"
  exit 1
fi
echo "signature verified"

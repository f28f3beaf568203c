#!/usr/bin/env bash
# Runs a Windows test program under Wine beside TLS peers on this (Linux) side: a
# throw-away certificate authority, which trustca.exe puts into the prefix's root store
# first, and one openssl s_server per certificate, serving this folder's files. The
# program learns the ports from the environment.
# Usage: tls-peers.sh <trustca.exe> <run-under-wine.sh> <prefix> <program.exe> [arguments...]
set -euo pipefail
trustca=$1 wine=$2 prefix=$3
shift 3
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }
# RSA: Wine's chain engine now and then finds an ECDSA signature not valid (the roads
# saw it first; 32-bit Wine too).
newkey=(-newkey rsa:2048 -nodes)

quiet openssl req -x509 "${newkey[@]}" -keyout ca.key -out ca.pem -days 30 \
  -subj "/CN=Setup test authority" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign
quiet openssl x509 -in ca.pem -outform DER -out ca.der
quiet openssl req "${newkey[@]}" -keyout good.key -out good.csr -subj "/CN=localhost"
printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n' >good.ext
quiet openssl x509 -req -in good.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
  -extfile good.ext -out good.pem
# A certificate for the right name from a root of its own.
quiet openssl req -x509 "${newkey[@]}" -keyout stranger.key -out stranger.pem -days 30 \
  -subj "/CN=localhost" -addext subjectAltName=DNS:localhost -addext extendedKeyUsage=serverAuth
printf 'Served through the secure channel.\n' >hello.txt

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# peer <variable> <certificate> [s_server options...]
peer() {
  local port
  port=$(free_port)
  openssl s_server -quiet -WWW -accept "127.0.0.1:$port" -cert "$2.pem" -key "$2.key" "${@:3}" \
    </dev/null >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  export "$1=$port"
}
peer SETUP_TLS_GOOD good
peer SETUP_TLS_STRANGER stranger
peer SETUP_TLS_13_ONLY good -tls1_3
cd - >/dev/null
"$wine" "$prefix" "$trustca" "Z:$work/ca.der" >/dev/null || { echo "trustca failed" >&2; exit 1; }
"$wine" "$prefix" "$@"

#!/usr/bin/env bash
# Runs a command beside TLS peers on this (Linux) side, for Windows test programs under
# Wine, which cannot start Linux programs themselves: a throw-away certificate authority,
# and one openssl s_server per case, each serving this folder's files. The command learns
# the ports and the authority's certificate (DER, as a Windows path) from the environment.
# Usage: tls-peers.sh <command> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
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

quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 30 \
  -subj "/CN=Setup test authority" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign
quiet openssl x509 -in ca.pem -outform DER -out ca.der

# leaf <name> <extensions> [startdate enddate]: a server certificate from the authority.
cat >ca.cnf <<'CNF'
[ca]
default_ca = test
[test]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
default_days = 30
policy = any
unique_subject = no
[any]
commonName = supplied
CNF
: >index.txt
echo 1000 >serial
leaf() {
  local name=$1 extensions=$2
  printf '%b' "$extensions" >"$name.ext"
  quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=localhost"
  quiet openssl ca -batch -notext -config ca.cnf -cert ca.pem -keyfile ca.key -in "$name.csr" \
    -out "$name.pem" -extfile "$name.ext" ${3:+-startdate "$3" -enddate "$4"}
}
server='extendedKeyUsage=serverAuth\n'
leaf good "subjectAltName=DNS:localhost\n$server"
leaf othername "subjectAltName=DNS:other.example\n$server"
leaf commonname "$server"
leaf expired "subjectAltName=DNS:localhost\n$server" 20200101000000Z 20200201000000Z
# A certificate for the right name from an authority nobody trusts.
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout stranger.key -out stranger.pem -days 30 \
  -subj "/CN=localhost" -addext subjectAltName=DNS:localhost -addext extendedKeyUsage=serverAuth

# A certificate from an authority nobody has, which the server does not send either:
# the chain ends at an issuer that cannot be found.
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout lost.key -out lost.pem -days 30 \
  -subj "/CN=Lost authority" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign
quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout orphan.key -out orphan.csr -subj "/CN=localhost"
printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n' >orphan.ext
quiet openssl x509 -req -in orphan.csr -CA lost.pem -CAkey lost.key -CAcreateserial -days 30 \
  -extfile orphan.ext -out orphan.pem

printf 'Served through the secure channel.\n' >hello.txt

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# peer <variable> <certificate> [s_server options...]
peer() {
  local variable=$1 cert=$2 port
  shift 2
  port=$(free_port)
  openssl s_server -quiet -WWW -accept "127.0.0.1:$port" -cert "$cert.pem" -key "$cert.key" \
    "$@" </dev/null >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  export "$variable=$port"
}
peer SETUP_TLS_GOOD good
peer SETUP_TLS_OTHER_NAME othername
peer SETUP_TLS_COMMON_NAME commonname
peer SETUP_TLS_EXPIRED expired
peer SETUP_TLS_STRANGER stranger
peer SETUP_TLS_ORPHAN orphan
peer SETUP_TLS_OLD good -tls1_1 -cipher 'DEFAULT:@SECLEVEL=0'
# Answers that only the close ends, with and without TLS's closing notice.
close_port=$(free_port)
python3 "$here/close-peer.py" good.pem good.key "$close_port" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$close_port") 2>/dev/null && break
  sleep 0.1
done
export SETUP_TLS_CLOSE=$close_port

# nginx over TLS with keep-alive on and off (its workers read the site as another user),
# three megabytes with a length and, through a sub filter that drops the length, chunked.
mkdir -p site/sized site/chunked
python3 -c 'import sys; sys.stdout.write("".join(str(i * 31) + " " for i in range(400000)))' >site/sized/big.bin
cp site/sized/big.bin site/chunked/big.bin
chmod -R a+rX "$work"
nginx_peer() {
  local variable=$1 settings=$2 port dir
  port=$(free_port)
  dir="$work/nginx-$variable"
  mkdir -p "$dir"
  cat >"$dir/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/good.pem;
    ssl_certificate_key $work/good.key;
    root $work/site;
    location /chunked/ { sub_filter 'no such text' 'x'; sub_filter_types *; }
$settings
  }
}
CONF
  nginx -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  export "$variable=$port"
}
nginx_peer SETUP_TLS_NGINX_KEEPALIVE ""
nginx_peer SETUP_TLS_NGINX_CLOSE "    keepalive_timeout 0;"
# tinyproxy, tunnelling to the keep-alive nginx only.
proxy_port=$(free_port)
mkdir -p tinyproxy
printf 'Port %s\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 4\nConnectPort %s\n' \
  "$proxy_port" "$SETUP_TLS_NGINX_KEEPALIVE" >tinyproxy/tinyproxy.conf
tinyproxy -d -c tinyproxy/tinyproxy.conf >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$proxy_port") 2>/dev/null && break
  sleep 0.1
done
export SETUP_TLS_PROXY=$proxy_port
export SETUP_TLS_BIG="Z:$work/site/sized/big.bin"
export SETUP_TLS_AUTHORITY="Z:$work/ca.der"
cd - >/dev/null
"$@"

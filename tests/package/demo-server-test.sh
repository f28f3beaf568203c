#!/usr/bin/env bash
# demo-server-test.sh <source folder>
# The demo's server start: with its port held by another program it fails with a message
# that names the port and the way out, and starts nothing; on a free port it serves the
# demo's folder and says nothing.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/setup-demo-server.XXXXXX")
holder_pid=
cleanup() {
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null || true
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$source_dir/demo/server.sh"

mkdir -p "$scratch/www/catalogus"
echo "engine bytes" >"$scratch/www/catalogus/DelZip179.dll"

# Another program listens on a port of its own choosing and answers nothing useful.
python3 - "$scratch/port" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
__import__("os").rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    c, _ = s.accept()
    c.sendall(b"HTTP/1.0 200 OK\r\n\r\nnot the demo")
    c.close()
PY
holder_pid=$!
for _ in $(seq 1 50); do [ -f "$scratch/port" ] && break; sleep 0.1; done
port=$(cat "$scratch/port")

status=0
start_demo_server "$scratch/www" "$port" /catalogus/DelZip179.dll \
  "$scratch/www/catalogus/DelZip179.dll" "$scratch/server.log" 2>"$scratch/said" || status=$?
[ "$status" != 0 ] || fail "the demo's server started on a taken port"
grep -q "Port $port on 127.0.0.1 is taken by another program" "$scratch/said" ||
  { cat "$scratch/said" >&2; fail "no clear message for the taken port"; }
grep -q "SETUP_DOWNLOAD_BASE_URL" "$scratch/said" || fail "the message does not say how to build for another port"
[ -z "$server_pid" ] || fail "a server process was left: $server_pid"
echo "Taken port $port: $(head -n 1 "$scratch/said")"

kill "$holder_pid"
wait "$holder_pid" 2>/dev/null || true
holder_pid=
start_demo_server "$scratch/www" "$port" /catalogus/DelZip179.dll \
  "$scratch/www/catalogus/DelZip179.dll" "$scratch/server.log" 2>"$scratch/said" ||
  { cat "$scratch/said" >&2; fail "the demo's server did not start on a free port"; }
[ ! -s "$scratch/said" ] || { cat "$scratch/said" >&2; fail "the start said something"; }
[ "$(curl -fsS "http://127.0.0.1:$port/catalogus/DelZip179.dll")" = "engine bytes" ] ||
  fail "the server does not serve the demo's folder"
echo "Demo server test passed"

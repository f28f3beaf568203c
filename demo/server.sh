# The demo's static server, sourced by scripts/demo.sh and its test.
#
# start_demo_server <folder> <port> <probe path> <probe file> <log>
# Serves <folder> on 127.0.0.1:<port> in the background (its process id in server_pid)
# and returns once the server answers <probe path> with the bytes of <probe file>. Fails
# with a message that says what to do when the port is taken, when the server ends, or
# when something else answers there.
start_demo_server() {
  local folder=$1 port=$2 probe=$3 expected=$4 log=$5
  server_pid=
  if ! python3 - "$port" <<'PY' 2>/dev/null; then
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
PY
    demo_port_taken "$port"
    return 1
  fi
  python3 -m http.server --bind 127.0.0.1 --directory "$folder" "$port" >"$log" 2>&1 &
  server_pid=$!
  local answer
  answer=$(mktemp)
  for _ in $(seq 1 100); do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      server_pid=
      rm -f "$answer"
      if grep -q "Address already in use" "$log"; then
        demo_port_taken "$port"
      else
        echo "The demo's server did not start; it said:" >&2
        cat "$log" >&2
      fi
      return 1
    fi
    if curl -fsS --max-time 2 -o "$answer" "http://127.0.0.1:$port$probe" 2>/dev/null; then
      if cmp -s "$answer" "$expected"; then
        rm -f "$answer"
        return 0
      fi
      rm -f "$answer"
      echo "Something other than the demo's server answers on port $port." >&2
      kill "$server_pid" 2>/dev/null || true
      server_pid=
      return 1
    fi
    sleep 0.1
  done
  rm -f "$answer"
  echo "The demo's server on port $port did not answer within 10 seconds; it said:" >&2
  cat "$log" >&2
  kill "$server_pid" 2>/dev/null || true
  server_pid=
  return 1
}

demo_port_taken() {
  cat >&2 <<MSG
Port $1 on 127.0.0.1 is taken by another program, so the demo's server cannot start there.
Setup downloads from the port its build names. Either stop the program that holds the port,
or build for another port and run the demo again, for example:
  cmake --preset release -DSETUP_DOWNLOAD_BASE_URL=http://127.0.0.1:8643/catalogus/korvane/
  scripts/demo.sh
MSG
}

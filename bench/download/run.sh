#!/usr/bin/env bash
# Download throughput and memory of GetFile against curl, both fetching the same
# 512 MiB file from a loopback nginx (sendfile on) in the same run; five paired runs.
# Prints the median throughput ratio (GetFile / curl) and GetFile's peak memory.
# Usage: bench/download/run.sh [build dir]   (default: build/dev)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/dev}
size_mib=${SIZE_MIB:-512}
runs=${RUNS:-5}

cmake --build "$build" --target download-bench -j2 >/dev/null
bench="$build/bench/download/download-bench"

work=$(mktemp -d)
# Downloads land in memory where there is room, so that disk write-back, which both
# tools would meet alike, does not drown the difference between them.
out=$(mktemp -d -p "$( [[ -d /dev/shm ]] && echo /dev/shm || echo "$work")")
nginx_pid=""
cleanup() {
  if [[ -n $nginx_pid ]]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work" "$out"
}
trap cleanup EXIT

mkdir -p "$work/www/catalogus/korvane" "$work/logs"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www/catalogus/korvane/main.zip"
# nginx's workers run as an unprivileged user when started by root.
chmod -R a+rX "$work"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/tmp_body;
  proxy_temp_path $work/tmp_proxy;
  fastcgi_temp_path $work/tmp_fastcgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.1
done

base="http://127.0.0.1:$port/catalogus/korvane/"
bytes=$((size_mib * 1024 * 1024))

# Seconds taken by one download with the given tool.
fetch() {
  local tool=$1 start end
  rm -rf "$out/$tool"
  start=$(date +%s%N)
  if [[ $tool == curl ]]; then
    curl -s --create-dirs -o "$out/curl/main.zip" "${base}main.zip"
  else
    /usr/bin/time -f "%M" -o "$work/time.txt" "$bench" "$base" main.zip "$out/getfile" >/dev/null
  fi
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}

ratios=()
peak_kib=0
for run in $(seq "$runs"); do
  # Alternate who goes first so that neither always meets a warmer cache.
  if ((run % 2)); then
    t_curl=$(fetch curl)
    t_getfile=$(fetch getfile)
  else
    t_getfile=$(fetch getfile)
    t_curl=$(fetch curl)
  fi
  got=$(stat -c %s "$out/getfile/drive_c/main.zip")
  [[ $got == "$bytes" ]] || { echo "GetFile wrote $got of $bytes bytes" >&2; exit 1; }
  rss=$(tail -1 "$work/time.txt")
  ((rss > peak_kib)) && peak_kib=$rss
  ratio=$(awk -v c="$t_curl" -v g="$t_getfile" 'BEGIN { printf "%.4f", c / g }')
  ratios+=("$ratio")
  awk -v r="$run" -v m="$size_mib" -v c="$t_curl" -v g="$t_getfile" -v q="$ratio" \
    'BEGIN { printf "run %d: curl %6.0f MiB/s  GetFile %6.0f MiB/s  ratio %.3f\n", r, m / c, m / g, q }'
done

median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
printf 'median throughput ratio GetFile/curl: %.3f (target >= 0.95)\n' "$median"
awk -v k="$peak_kib" 'BEGIN { printf "GetFile peak memory: %.1f MiB (target < 32 MiB)\n", k / 1024 }'

#!/usr/bin/env bash
# Download throughput and memory of GetFile against curl, both fetching the same
# 512 MiB file from one loopback nginx (sendfile on) in the same run: five paired
# runs over plain HTTP and five over TLS (a CA and a server certificate made here,
# trusted by both tools through SSL_CERT_FILE / --cacert).
# Prints the median throughput ratio (GetFile / curl) of each and GetFile's peak memory.
# With WINDOWS_BUILD=<Windows build dir>, GetFile's place is taken by the Windows build's
# download client under Wine (its own time of the download, on a connection and with a
# handshake of its own, without Wine's start, which includes Wine's first load of its TLS
# library and root store; no memory figure), and over HTTP a bare Winsock loop under Wine (blocking 1 MiB reads
# into the file) runs beside them in each round: the limit of a Windows program here.
# Usage: bench/download/run.sh [build dir]   (default: build/dev)
set -euo pipefail
windows=${WINDOWS_BUILD:-}
# Relative to the current folder, as a shell user gives it.
[[ -z $windows ]] || windows=$(cd "$windows" && pwd)

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/dev}
size_mib=${SIZE_MIB:-512}
runs=${RUNS:-5}

if [[ -n $windows ]]; then
  cmake --build "$windows" --target download-bench -j2 >/dev/null
else
  cmake --build "$build" --target download-bench -j2 >/dev/null
fi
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

mkdir -p "$work/www/catalogus/korvane" "$work/logs" "$work/tls"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www/catalogus/korvane/main.zip"

# A CA of this run only, and the server's certificate for localhost.
(
  cd "$work/tls"
  ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -days 1 -subj "/CN=bench CA" -keyout ca.key -out ca.pem \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
  openssl req -new "${ec[@]}" -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost\n' >ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 \
    -extfile ext -out server.pem 2>/dev/null
  openssl x509 -in ca.pem -outform DER -out ca.der
)

. "$root/bench/nginx.sh"
port=$(free_port)
tls_port=$(free_port)
start_nginx "$work" "$port" "  server {
    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $work/tls/server.pem;
    ssl_certificate_key $work/tls/server.key;
    root $work/www;
  }"

bytes=$((size_mib * 1024 * 1024))
export SSL_CERT_FILE="$work/tls/ca.pem"

# Seconds taken by one download of base + main.zip with the given tool.
fetch() {
  local tool=$1 base=$2 start end
  rm -rf "${out:?}/$tool"
  start=$(date +%s%N)
  if [[ $tool == curl ]]; then
    curl -s --fail --cacert "$SSL_CERT_FILE" --create-dirs -o "$out/curl/main.zip" "${base}main.zip"
  elif [[ -n $windows ]]; then
    local bare=()
    [[ $tool == bare ]] && bare=(--bare)
    mkdir -p "$out/$tool/drive_c"
    SETUP_BENCH_AUTHORITY="Z:$work/tls/ca.der" "$root/tests/windows/run-under-wine.sh" \
      "$windows/wine-prefix" "$windows/bench/download/download-bench.exe" "${bare[@]}" \
      "${base}main.zip" "Z:$out/$tool/drive_c/main.zip" >"$work/windows.txt"
    echo 0 >"$work/time.txt"
    sed -n 's/^seconds //p' "$work/windows.txt"
    return
  else
    /usr/bin/time -f "%M" -o "$work/time.txt" "$bench" "$base" main.zip "$out/getfile" >/dev/null
  fi
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}

peak_kib=0
# The median of the numbers given.
median_of() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
# Five paired runs against base; prints each and leaves the median ratio in $median (and,
# with the bare loop beside them, its median ratio to curl in $limit).
compare() {
  local label=$1 base=$2 ratios=() limits=() run t_curl t_getfile t_bare got rss ratio
  limit=""
  for run in $(seq "$runs"); do
    # Alternate who goes first so that neither always meets a warmer cache.
    if ((run % 2)); then
      t_curl=$(fetch curl "$base")
      t_getfile=$(fetch getfile "$base")
    else
      t_getfile=$(fetch getfile "$base")
      t_curl=$(fetch curl "$base")
    fi
    got=$(stat -c %s "$out/getfile/drive_c/main.zip")
    [[ $got == "$bytes" ]] || { echo "GetFile wrote $got of $bytes bytes" >&2; exit 1; }
    cmp -s "$out/getfile/drive_c/main.zip" "$work/www/catalogus/korvane/main.zip" ||
      { echo "GetFile wrote other bytes than the server's" >&2; exit 1; }
    rss=$(tail -1 "$work/time.txt")
    ((rss > peak_kib)) && peak_kib=$rss
    ratio=$(awk -v c="$t_curl" -v g="$t_getfile" 'BEGIN { printf "%.4f", c / g }')
    ratios+=("$ratio")
    awk -v l="$label" -v r="$run" -v m="$size_mib" -v c="$t_curl" -v g="$t_getfile" -v q="$ratio" \
      'BEGIN { printf "%-5s run %d: curl %6.0f MiB/s  GetFile %6.0f MiB/s  ratio %.3f", l, r, m / c, m / g, q }'
    if [[ -n $windows && $label == http ]]; then
      t_bare=$(fetch bare "$base")
      cmp -s "$out/bare/drive_c/main.zip" "$work/www/catalogus/korvane/main.zip" ||
        { echo "the bare loop wrote other bytes than the server's" >&2; exit 1; }
      limits+=("$(awk -v c="$t_curl" -v b="$t_bare" 'BEGIN { printf "%.4f", c / b }')")
      awk -v m="$size_mib" -v b="$t_bare" -v c="$t_curl" \
        'BEGIN { printf "  bare loop %6.0f MiB/s  ratio %.3f", m / b, c / b }'
    fi
    echo
  done
  median=$(median_of "${ratios[@]}")
  ((${#limits[@]})) && limit=$(median_of "${limits[@]}")
  return 0
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
compare http "http://127.0.0.1:$port/catalogus/korvane/"
plain=$median
bare_limit=$limit
compare https "https://localhost:$tls_port/catalogus/korvane/"
secure=$median
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -n $windows ]]; then
  printf 'median throughput ratio Windows client/curl under Wine, http:  %.3f (target >= 0.85)\n' "$plain"
  printf 'median throughput ratio bare Winsock loop/curl under Wine, http: %.3f (the limit)\n' "$bare_limit"
  printf 'median throughput ratio Windows client/curl under Wine, https: %.3f (target >= 0.6)\n' "$secure"
  exit 0
fi
printf 'median throughput ratio GetFile/curl, http:  %.3f (target >= 1.0)\n' "$plain"
printf 'median throughput ratio GetFile/curl, https: %.3f (target >= 0.9)\n' "$secure"
awk -v k="$peak_kib" 'BEGIN { printf "GetFile peak memory: %.1f MiB (target < 32 MiB)\n", k / 1024 }'

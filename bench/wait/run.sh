#!/usr/bin/env bash
# The user's wait in the program step: the real window on a virtual display (Xvfb), driven
# by wait-bench (WaitBench.cpp) from Next on the proxy page to the Data page, against one
# nginx (sendfile on) that offers the engine this build makes, a main.zip of about 320 MiB
# in about 4,100 encrypted entries (bench/make-content.py) and the demo's upgrade.zip, both made
# with zip -P. Its peer does the same work with the tools a shell offers: curl -o of each
# file in the same order, sha256sum of the engine, unzip -o -q -P of each archive and rm.
# Once on loopback (best and median of the rounds, in turns) and once with nginx's
# limit_rate at 12,500,000 bytes a second (100 Mbit/s, one round each), where both are set
# against the pure transfer time: the bytes of the three files over the rate.
# Usage: bench/wait/run.sh [build dir] [loopback rounds]   (default: build/dev, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -- "${1:-$root/build/dev}")
rounds=${2:-3}
rate=12500000
cmake --build "$build" -j2 --target wait-bench >/dev/null

work=$(mktemp -d)
nginx_pid="" xvfb_pid=""
cleanup() {
  for pid in $nginx_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

password='korvane '
printf '%s\n' "$password" >"$work/password"
chmod 600 "$work/password"
catalogue="$work/www/catalogus/korvane"
mkdir -p "$catalogue" "$work/src" "$work/home"
cp "$build/engine/DelZip179.dll" "$catalogue/"
digest=$(sha256sum "$catalogue/DelZip179.dll" | cut -d' ' -f1)
"$root/bench/make-content.py" "$work/src"
(cd "$work/src" && zip -q -r -X -P "$password" "$catalogue/main.zip" .)
(cd "$root/demo/content/upgrade" && zip -q -r -X -P "$password" "$catalogue/upgrade.zip" .)
rm -rf "$work/src"
files=(DelZip179.dll main.zip upgrade.zip)
bytes=0
for f in "${files[@]}"; do bytes=$((bytes + $(stat -c %s "$catalogue/$f"))); done

# A Wine-style prefix with drive C, as the window lists drives.
prefix="$work/prefix"
mkdir -p "$prefix/dosdevices" "$prefix/drive_c"
ln -s ../drive_c "$prefix/dosdevices/c:"

. "$root/bench/nginx.sh"
port=$(free_port)
limited_port=$(free_port)
start_nginx "$work" "$port" "  server {
    listen 127.0.0.1:$limited_port;
    root $work/www;
    limit_rate $rate;
  }"

# Xvfb picks a free display and names it once it listens.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(tr -d '\n' <"$work/display")"

# Seconds of Setup's wait from the given server folder, the install folder made afresh.
setup_wait() {
  rm -rf "$prefix/drive_c/KORVANEMAIN"
  HOME="$work/home" QT_QPA_PLATFORM=xcb DISPLAY=$display \
    "$build/bench/wait/wait-bench" "$prefix" "$build/app" "$1" "$digest" "$work/password"
}
# Seconds of the peer's wait for the same.
peer_wait() {
  local base=$1 out="$work/peer" start end
  rm -rf "$out" && mkdir "$out"
  start=$(date +%s%N)
  curl -s --fail -o "$out/DelZip179.dll" "${base}DelZip179.dll"
  sha256sum "$out/DelZip179.dll" >/dev/null
  for archive in main.zip upgrade.zip; do
    curl -s --fail -o "$out/$archive" "$base$archive"
    unzip -o -q -P "$password" "$out/$archive" -d "$out"
    rm "$out/$archive"
  done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}
# The same files in both install folders.
compare_trees() {
  cmp -s <(cd "$prefix/drive_c/KORVANEMAIN" && find . -type f ! -name DelZip179.dll ! -name 'SETUP*' -exec md5sum {} + | sort -k2) \
         <(cd "$work/peer" && find . -type f ! -name DelZip179.dll -exec md5sum {} + | sort -k2) \
    || { echo "Setup and its peer extracted different files" >&2; exit 1; }
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) hardware threads"
echo "serving $((bytes / 1048576)) MiB: $(unzip -Z1 "$catalogue/main.zip" | wc -l) entries in main.zip"
loopback="http://127.0.0.1:$port/catalogus/korvane/"
setups=() peers=()
for run in $(seq "$rounds"); do
  # In turns, so that neither always meets a warmer cache.
  if ((run % 2)); then
    s=$(setup_wait "$loopback"); p=$(peer_wait "$loopback")
  else
    p=$(peer_wait "$loopback"); s=$(setup_wait "$loopback")
  fi
  compare_trees
  setups+=("$s") peers+=("$p")
  echo "loopback run $run: Setup ${s} s   peer ${p} s"
done
setup_best=$(printf '%s\n' "${setups[@]}" | sort -g | head -1)
peer_best=$(printf '%s\n' "${peers[@]}" | sort -g | head -1)
setup_median=$(printf '%s\n' "${setups[@]}" | median)
peer_median=$(printf '%s\n' "${peers[@]}" | median)

limited="http://127.0.0.1:$limited_port/catalogus/korvane/"
s_rate=$(setup_wait "$limited")
p_rate=$(peer_wait "$limited")
compare_trees
echo "100 Mbit/s: Setup ${s_rate} s   peer ${p_rate} s"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$setup_best" "$setup_median" "$peer_best" "$peer_median" "$s_rate" "$p_rate" "$bytes" "$rate" "$(nproc)" <<'PY'
import sys
sb, sm, pb, pm, sr, pr = map(float, sys.argv[1:7])
size, rate, threads = int(sys.argv[7]), int(sys.argv[8]), int(sys.argv[9])
transfer = size / rate
met = lambda ok: "met" if ok else "missed"
limit = 0.15 if threads >= 8 else 0.25
print(f"loopback:   Setup best {sb:.2f} s median {sm:.2f} s   peer best {pb:.2f} s median {pm:.2f} s"
      f"   ratio Setup/peer best {sb / pb:.3f} median {sm / pm:.3f}"
      f"   (target <= {limit:.2f}: {met(sm / pm <= limit)})")
print(f"100 Mbit/s: pure transfer {transfer:.2f} s ({size} bytes / {rate} bytes/s)   Setup {sr:.2f} s"
      f" = {sr / transfer:.3f}x   peer {pr:.2f} s = {pr / transfer:.3f}x"
      f"   Setup/peer {sr / pr:.3f}   (target Setup <= 1.04x: {met(sr / transfer <= 1.04)})")
PY

#!/usr/bin/env bash
# Times Unzip (bench/unzip/UnzipBench.cpp) against Info-ZIP "unzip -o -q" on the same
# archive of about 300 MiB of mixed files (bench/make-content.py), made here with Info-ZIP
# zip (once plain, once with zip -P as the download server offers them), and on one
# encrypted entry of 300 MiB, which no number of writers can hurry; prints the writers the
# engine ran on the machine's hardware threads, the time ratio and both peak memories.
# Usage: bench/unzip/run.sh [build dir] [rounds]
# The build folder may be absolute or relative to the source folder.
# bench/unzip/run.sh --wine [windows build dir] [rounds] times the Windows build's engine
# module under Wine instead (bench/unzip/UnzipBench_win.cpp), for the record: Wine's file
# system layer is part of that time, and Wine's own processes are not in its peak memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
wine=
if [ "${1:-}" = --wine ]; then
  wine=1
  shift
  # The Windows build folder may follow (an x86-64 build beside the 32-bit one).
  if [ -d "${1:-}" ]; then windows_build=$1; shift; else windows_build=build/windows; fi
  set -- "$windows_build" "$@"
fi
build=${1:-build/dev}
rounds=${2:-3}
cmake --build "$build" -j2 --target unzip_bench setup_engine >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
build=$(realpath -- "$build")
engine="$build/engine/DelZip179.dll"
digest=$(sha256sum "$engine" | cut -d' ' -f1)

work=$(mktemp -d)
if [ -n "$wine" ]; then
  prefix="$build/wine-prefix"
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY=
  [ -f "$prefix/system.reg" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; }
  # One server for every round, so that its start is not timed; one already running serves.
  wineserver -p 60 || true
  drive_c="$prefix/drive_c/BENCH"
  folder='C:\BENCH\'
else
  mkdir -p "$work/prefix/dosdevices"
  ln -s ../drive_c "$work/prefix/dosdevices/c:"
  drive_c="$work/prefix/drive_c"
  folder='C:\'
fi
trap 'rm -rf "$work" "$drive_c"' EXIT
mkdir -p "$work/src" "$drive_c/ENGINE"
cp "$engine" "$drive_c/ENGINE/"

bench/make-content.py "$work/src"
mkdir -p "$work/large"
bench/make-content.py "$work/large" large
password='korvane '
(cd "$work/src" && zip -q -r "$work/plain.zip" . && zip -q -r -P "$password" "$work/encrypted.zip" .)
(cd "$work/large" && zip -q -r -P "$password" "$work/large.zip" .)
rm -rf "$work/src" "$work/large"

# Each run: "seconds peak-KiB cpu-seconds" from GNU time, fresh output folder, archive in
# the page cache. CPU seconds (user and system) vary less than time when others share the
# machine; the ratio that counts is still that of the elapsed times.
timed() {
  /usr/bin/time -f "%e %M %U %S" -o "$work/t" "$@"
  read -r e m u s < "$work/t"
  echo "$e $m $(python3 -c "print(f'{$u + $s:.2f}')")"
}
run_unzip() {
  rm -rf "$work/out" && mkdir "$work/out"
  timed unzip -o -q -P "$password" "$archive" -d "$work/out"
}
run_setup() {
  rm -rf "$drive_c/OUT" && mkdir "$drive_c/OUT"
  ln "$archive" "$drive_c/OUT/main.zip"  # Unzip deletes it when done
  if [ -n "$wine" ]; then
    timed wine "$build/bench/unzip/unzip_bench.exe" "${folder}ENGINE\\" "${folder}OUT\\main.zip" \
      "$password" "$digest"
  else
    timed "$build/bench/unzip/unzip_bench" "$work/prefix" "${folder}ENGINE\\" \
      "${folder}OUT\\main.zip" "$password" "$digest"
  fi
}

# The most threads the engine ran at once besides the calling one: its writers.
writers() {
  python3 - "$@" <<'PY'
import os, subprocess, sys, time
child = subprocess.Popen(sys.argv[1:])
most = 0
while child.poll() is None:
    try:
        most = max(most, len(os.listdir(f"/proc/{child.pid}/task")))
    except FileNotFoundError:
        pass
    time.sleep(0.002)
print(most - 1)
PY
}

for kind in plain encrypted large; do
  archive="$work/$kind.zip"
  content_mib=$(( $(unzip -Zt "$archive" | awk '{print $3}') / 1048576 ))
  echo "== $kind archive: $(( $(stat -c %s "$archive") / 1048576 )) MiB holding ${content_mib} MiB in $(unzip -Z1 "$archive" | wc -l) entries"
  if [ -z "$wine" ]; then
    rm -rf "$drive_c/OUT" && mkdir "$drive_c/OUT" && ln "$archive" "$drive_c/OUT/main.zip"
    echo "writers: $(writers "$build/bench/unzip/unzip_bench" "$work/prefix" "${folder}ENGINE\\" \
      "${folder}OUT\\main.zip" "$password" "$digest") on $(nproc) hardware threads"
  fi
  best_unzip=999999 best_setup=999999 peak_unzip=0 peak_setup=0
  for ((i = 1; i <= rounds; i++)); do
    read -r t m c < <(run_unzip)
    echo "round $i  unzip: ${t} s (cpu ${c} s), ${m} KiB"
    best_unzip=$(python3 -c "print(min($best_unzip, $t))"); peak_unzip=$(( m > peak_unzip ? m : peak_unzip ))
    read -r t m c < <(run_setup)
    echo "round $i  Unzip: ${t} s (cpu ${c} s), ${m} KiB"
    best_setup=$(python3 -c "print(min($best_setup, $t))"); peak_setup=$(( m > peak_setup ? m : peak_setup ))
  done
  rm -f "$drive_c/OUT/main.zip"  # left by the Windows bench, which does not delete it
  cmp <(cd "$work/out" && find . -type f -exec md5sum {} + | sort -k2) \
      <(cd "$drive_c/OUT" && find . -type f -exec md5sum {} + | sort -k2) >/dev/null \
    && echo "both extracted the same files" || echo "THE EXTRACTED FILES DIFFER"
  python3 - "$best_unzip" "$best_setup" "$peak_unzip" "$peak_setup" "$wine" "$kind" "$(nproc)" <<'PY'
import sys
unzip, setup, peak_unzip, peak_setup = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
kind, threads = sys.argv[6], int(sys.argv[7])
# Under Wine the figures are for the record only. The encrypted archive's target holds
# for 8 hardware threads or more; one large entry is decrypted on one core by both.
limit = {"plain": 0.5, "encrypted": 0.1 if threads >= 8 else 0.5, "large": 1.0}[kind]
target = lambda met, text: "" if sys.argv[5] else f"   (target {text}: {'met' if met else 'missed'})"
print(f"best time   unzip {unzip:.2f} s   Unzip {setup:.2f} s   ratio Unzip/unzip {setup / unzip:.2f}"
      + target(setup <= limit * unzip, f"<= {limit:.2f}"))
print(f"peak memory unzip {peak_unzip / 1024:.1f} MiB   Unzip {peak_setup / 1024:.1f} MiB"
      + target(peak_setup < 32 * 1024, "< 32 MiB"))
PY
done

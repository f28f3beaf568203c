#!/usr/bin/env bash
# Times the Windows engine under Wine (bench/unzip/UnzipBench_win.cpp, from the Windows
# build) against Info-ZIP "unzip -o -q" on the same archives as run.sh, for the record:
# Wine's file system layer is part of the time. Usage: bench/unzip/run-wine.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-2}
build=$(realpath build/windows)
cmake --build "$build" -j2 --target unzip_bench setup_engine >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
prefix="$build/wine-prefix"
engine="$build/engine/DelZip179.dll"
digest=$(sha256sum "$engine" | cut -d' ' -f1)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY=
[ -f "$prefix/system.reg" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; }
wineserver -p 60  # one server for every round, so that its start is not timed

work=$(mktemp -d)
out="$prefix/drive_c/BENCH"
trap 'rm -rf "$work" "$out"' EXIT
mkdir -p "$work/src" "$out/ENGINE"
cp "$engine" "$out/ENGINE/"
python3 - "$work/src" <<'PY'
import base64, os, random, sys
root = sys.argv[1]
rng = random.Random(179)
def put(name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
for i in range(60):
    put(f"FOTO/{i // 10}/model{i}.jpg", rng.randbytes(4 * 1024 * 1024))
for i in range(2000):
    put(f"TEKST/{i // 100}/artikel{i}.txt", base64.encodebytes(rng.randbytes(36 * 1024)))
for i in range(2000):
    put(f"KLEIN/{i // 200}/item{i}.dat", rng.randbytes(rng.randrange(0, 8192)))
PY
password='korvane '
(cd "$work/src" && zip -q -r "$work/plain.zip" . && zip -q -r -P "$password" "$work/encrypted.zip" .)
rm -rf "$work/src"

timed() {
  /usr/bin/time -f "%e %M" -o "$work/t" "$@"
  cat "$work/t"
}
for kind in plain encrypted; do
  archive="$work/$kind.zip"
  echo "== $kind archive: $(( $(stat -c %s "$archive") / 1048576 )) MiB"
  for ((i = 1; i <= rounds; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    read -r t m < <(timed unzip -o -q -P "$password" "$archive" -d "$work/out")
    echo "round $i  unzip: ${t} s, ${m} KiB"
    rm -rf "$out/OUT" && mkdir "$out/OUT" && ln "$archive" "$out/OUT/main.zip"
    read -r t m < <(timed wine "$build/bench/unzip/unzip_bench.exe" 'C:\BENCH\ENGINE\' \
      'C:\BENCH\OUT\main.zip' "$password" "$digest")
    echo "round $i  DelZip179.dll under Wine: ${t} s, ${m} KiB (Wine's own processes not counted)"
  done
  rm "$out/OUT/main.zip"
  cmp <(cd "$work/out" && find . -type f -exec md5sum {} + | sort -k2) \
      <(cd "$out/OUT" && find . -type f -exec md5sum {} + | sort -k2) >/dev/null \
    && echo "both extracted the same files" || echo "THE EXTRACTED FILES DIFFER"
done

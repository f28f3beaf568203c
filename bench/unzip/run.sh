#!/usr/bin/env bash
# Times Unzip (bench/unzip/UnzipBench.cpp) against Info-ZIP "unzip -o -q" on the same
# archive of about 300 MiB of mixed files, made here with Info-ZIP zip (once plain, once
# with zip -P as the download server offers them), and prints the time ratio and both
# peak memories of each. Usage: bench/unzip/run.sh [build dir] [rounds]
# The build folder may be absolute or relative to the source folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/dev}
rounds=${2:-3}
cmake --build "$build" -j2 --target unzip_bench setup_engine >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
build=$(realpath -- "$build")
bench="$build/bench/unzip/unzip_bench"
engine="$build/engine/DelZip179.dll"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/prefix/drive_c/ENGINE" "$work/prefix/dosdevices"
ln -s ../drive_c "$work/prefix/dosdevices/c:"
cp "$engine" "$work/prefix/drive_c/ENGINE/"
digest=$(sha256sum "$engine" | cut -d' ' -f1)

# Mixed contents: large incompressible files (photos), text that deflates, many small files.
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
content_mib=$(( $(du -sb "$work/src" | cut -f1) / 1048576 ))
rm -rf "$work/src"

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
  rm -rf "$work/prefix/drive_c/OUT" && mkdir "$work/prefix/drive_c/OUT"
  ln "$archive" "$work/prefix/drive_c/OUT/main.zip"  # Unzip deletes it when done
  timed "$bench" "$work/prefix" 'C:\ENGINE\' 'C:\OUT\main.zip' "$password" "$digest"
}

for kind in plain encrypted; do
  archive="$work/$kind.zip"
  echo "== $kind archive: $(( $(stat -c %s "$archive") / 1048576 )) MiB holding ${content_mib} MiB in $(unzip -Z1 "$archive" | wc -l) entries"
  best_unzip=999999 best_setup=999999 peak_unzip=0 peak_setup=0
  for ((i = 1; i <= rounds; i++)); do
    read -r t m c < <(run_unzip)
    echo "round $i  unzip: ${t} s (cpu ${c} s), ${m} KiB"
    best_unzip=$(python3 -c "print(min($best_unzip, $t))"); peak_unzip=$(( m > peak_unzip ? m : peak_unzip ))
    read -r t m c < <(run_setup)
    echo "round $i  Unzip: ${t} s (cpu ${c} s), ${m} KiB"
    best_setup=$(python3 -c "print(min($best_setup, $t))"); peak_setup=$(( m > peak_setup ? m : peak_setup ))
  done
  cmp <(cd "$work/out" && find . -type f -exec md5sum {} + | sort -k2) \
      <(cd "$work/prefix/drive_c/OUT" && find . -type f -exec md5sum {} + | sort -k2) >/dev/null \
    && echo "both extracted the same files" || echo "THE EXTRACTED FILES DIFFER"
  python3 - "$best_unzip" "$best_setup" "$peak_unzip" "$peak_setup" <<'PY'
import sys
unzip, setup, peak_unzip, peak_setup = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print(f"best time   unzip {unzip:.2f} s   Unzip {setup:.2f} s   ratio Unzip/unzip {setup / unzip:.2f}"
      f"   (target <= 0.50: {'met' if setup <= 0.5 * unzip else 'missed'})")
print(f"peak memory unzip {peak_unzip / 1024:.1f} MiB   Unzip {peak_setup / 1024:.1f} MiB"
      f"   (target < 32 MiB: {'met' if peak_setup < 32 * 1024 else 'missed'})")
PY
done

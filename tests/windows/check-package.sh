#!/usr/bin/env bash
# The package a vendor publishes for Windows, made by cpack in the build folder: Setup.exe
# (its catalogues inside) and LEESMIJ.txt with Windows' line ends, nothing else.
# Usage: check-package.sh <build folder>
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G ZIP -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; echo "cpack failed"; exit 1; }
package=$(ls "$scratch"/out/Setup-*-win*.zip)
names=$(unzip -Z1 "$package" | sort | tr '\n' ' ')
status=0
[ "$names" = "LEESMIJ.txt Setup.exe " ] || { echo "$(basename "$package") holds: $names"; status=1; }
unzip -q -d "$scratch/unpacked" "$package"
readme="$scratch/unpacked/LEESMIJ.txt"
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme" || true)
if [ "$lines" -eq 0 ] || [ "$crlf" -ne "$lines" ]; then
  echo "LEESMIJ.txt has $crlf of $lines lines ending in CR LF"
  status=1
fi
cmp -s "$scratch/unpacked/Setup.exe" "$build/app/Setup.exe" || { echo "Setup.exe is not the build's"; status=1; }
[ $status -eq 0 ] && echo "$(basename "$package"): $names"
exit $status

#!/usr/bin/env bash
# Makes, in the given folder, a Wine that cannot start 32-bit programs, as Debian's wine
# is without wine32:i386: Debian's own 64-bit loader, copied so that it looks beside
# itself for the 32-bit loader and the 32-bit libraries and finds neither; the 64-bit
# libraries, the server and Wine's data are the system's, through links. Prints the
# folder to put first on PATH, whose "wine" starts that loader.
# Usage: wine-without-32-bit.sh <folder>
set -euo pipefail
folder=$1
loader=/usr/lib/wine/wine64
libraries=/usr/lib/x86_64-linux-gnu/wine
for needed in "$loader" /usr/lib/wine/wineserver64 "$libraries" /usr/share/wine; do
  [ -e "$needed" ] || { echo "no $needed: this is not Debian's Wine" >&2; exit 1; }
done
# The loader finds its libraries at ../x86_64-linux-gnu/wine and its data at ../../share/wine.
mkdir -p "$folder/lib/wine" "$folder/lib/x86_64-linux-gnu" "$folder/share" "$folder/bin"
cp "$loader" "$folder/lib/wine/wine64"
ln -sfn /usr/lib/wine/wineserver64 "$folder/lib/wine/wineserver"
ln -sfn "$libraries" "$folder/lib/x86_64-linux-gnu/wine"
ln -sfn /usr/share/wine "$folder/share/wine"
printf '#!/bin/sh\nexec "%s/lib/wine/wine64" "$@"\n' "$folder" >"$folder/bin/wine"
chmod +x "$folder/bin/wine"
echo "$folder/bin"

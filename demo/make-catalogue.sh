#!/usr/bin/env bash
# make-catalogue.sh ENGINE OUTDIR [PROGRAMS]
# Lays out what the download server offers: the extraction engine and the three
# archives made from demo/content with Info-ZIP zip, their entries encrypted with the
# password in $SETUP_ARCHIVE_PASSWORD. PROGRAMS, when given, is the build's folder of
# Windows programs (build/<preset>/demo/content): its files take the place of the
# placeholders of the same name in each archive.
set -euo pipefail
engine=$1 out=$2 programs=${3:-}
: "${SETUP_ARCHIVE_PASSWORD:?the archive password is needed in SETUP_ARCHIVE_PASSWORD}"
content="$(cd "$(dirname "$0")" && pwd)/content"
mkdir -p "$out"
out=$(cd "$out" && pwd)
cp "$engine" "$out/DelZip179.dll"
for archive in main upgrade data; do
  rm -f "$out/$archive.zip"
  (cd "$content/$archive" && zip -q -r -X -P "$SETUP_ARCHIVE_PASSWORD" "$out/$archive.zip" .)
  if [ -n "$programs" ] && [ -d "$programs/$archive" ]; then
    (cd "$programs/$archive" && zip -q -r -X -P "$SETUP_ARCHIVE_PASSWORD" "$out/$archive.zip" .)
  fi
done

#!/usr/bin/env bash
# make-catalogue.sh ENGINE OUTDIR
# Lays out what the download server offers: the extraction engine and the three
# archives made from demo/content with Info-ZIP zip, their entries encrypted with the
# password in $SETUP_ARCHIVE_PASSWORD.
set -euo pipefail
engine=$1 out=$2
: "${SETUP_ARCHIVE_PASSWORD:?the archive password is needed in SETUP_ARCHIVE_PASSWORD}"
content="$(cd "$(dirname "$0")" && pwd)/content"
mkdir -p "$out"
cp "$engine" "$out/DelZip179.dll"
for archive in main upgrade data; do
  rm -f "$out/$archive.zip"
  (cd "$content/$archive" && zip -q -r -X -P "$SETUP_ARCHIVE_PASSWORD" "$out/$archive.zip" .)
done

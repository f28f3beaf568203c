#!/bin/sh
# check-keys.sh SOURCE_ROOT PO_FILE WORK_FOLDER
# Fails when the catalogue lacks, or leaves untranslated or fuzzy, a key that the
# sources use, or when one of its entries lacks a flag (c-format) that the template
# gives it. Keys that only Qt asks for may stay in the catalogue. A catalogue of the
# platform's own texts only ("X-Setup-Texts: platform" in its header) holds none of
# the program's keys and is checked for its flags alone.
set -eu
here=$(dirname "$0")
mkdir -p "$3"
"$here/extract-keys.sh" "$1" "$3/default.pot"
if ! grep -q '^"X-Setup-Texts: platform' "$2"; then
  msgcmp "$2" "$3/default.pot"
fi
"$here/check-flags.py" "$2" "$3/default.pot"

#!/bin/sh
# check-keys.sh SOURCE_ROOT PO_FILE WORK_FOLDER
# Fails when the catalogue lacks, or leaves untranslated or fuzzy, a key that the
# sources use. Keys that only Qt asks for may stay in the catalogue.
set -eu
here=$(dirname "$0")
mkdir -p "$3"
"$here/extract-keys.sh" "$1" "$3/default.pot"
msgcmp "$2" "$3/default.pot"

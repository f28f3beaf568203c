#!/bin/sh
# extract-keys.sh SOURCE_ROOT OUTPUT_POT
# Writes the template of every key the program passes through _() or marks with N_()
# in its C++ sources; the catalogues are checked against it.
set -eu
root=$1
out=$2
list=$(mktemp)
trap 'rm -f "$list"' EXIT
cd "$root"
for folder in app wizard install transfer shelllink platform; do
  if [ -d "$folder" ]; then
    find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \)
  fi
done | LC_ALL=C sort > "$list"
# The engine's texts, which the zip component translates from the same list.
echo engine/EngineMessages.h >> "$list"
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --force-po \
  --package-name=Setup --add-comments=TRANSLATORS: --sort-by-file \
  --files-from="$list" --output="$out"

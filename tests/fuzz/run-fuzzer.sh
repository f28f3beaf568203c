#!/usr/bin/env bash
# run-fuzzer.sh NAME SECONDS CORPUS OUTDIR SOURCE...
# Builds a libFuzzer binary from the sources with clang, replays every input of the
# corpus and fuzzes on from a copy of it for SECONDS; any crash, leak or sanitizer
# report fails the run. The corpus in the tree stays as it is.
#
# With SETUP_FUZZ_MERGE=1 it fuzzes for SETUP_FUZZ_SECONDS (default 120) instead and
# merges the corpus and what was found into the smallest set that keeps the coverage,
# which then replaces the corpus: how the corpus in the tree is grown.
set -euo pipefail
name=$1 seconds=$2 corpus=$3 out=$4
shift 4
mkdir -p "$out"
binary="$out/$name-fuzzer"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. -I"${SETUP_GENERATED_DIR:-.}" "$@" -o "$binary"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/found" "$work/merged"
cp -r "$corpus"/. "$work/found"/
cd "$out"
options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
if [ "${SETUP_FUZZ_MERGE:-}" = 1 ]; then
  "$binary" -max_total_time="${SETUP_FUZZ_SECONDS:-120}" "${options[@]}" "$work/found"
  "$binary" -merge=1 "${options[@]}" "$work/merged" "$corpus" "$work/found"
  rm -rf "${corpus:?}"/*
  cp "$work/merged"/* "$corpus"/
  echo "$name: $(ls "$corpus" | wc -l) inputs, $(du -sk "$corpus" | cut -f1) KB"
else
  "$binary" -max_total_time="$seconds" "${options[@]}" "$work/found"
fi

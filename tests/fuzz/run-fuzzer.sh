#!/usr/bin/env bash
# run-fuzzer.sh NAME SECONDS CORPUS OUTDIR SOURCE...
# Builds a libFuzzer binary from the sources with clang and runs it over a copy of the
# seed corpus for SECONDS; any crash, leak or sanitizer report fails the run.
set -euo pipefail
name=$1 seconds=$2 corpus=$3 out=$4
shift 4
mkdir -p "$out"
binary="$out/$name-fuzzer"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. -I"${SETUP_GENERATED_DIR:-.}" "$@" -o "$binary"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
cd "$out"
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work"

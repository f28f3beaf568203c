#!/usr/bin/env bash
# Runs a Windows program of the build under Wine on the virtual display that
# virtual-display.sh started for the window prefix; without that display (listing the
# tests at build time) it runs in the shared prefix, where no window may open.
# Usage: run-on-display.sh <window prefix> <shared prefix> <program.exe> [arguments...]
set -euo pipefail
window_prefix=$1 shared_prefix=$2
shift 2
here=$(dirname "$0")
if [ -s "$window_prefix.display" ]; then
  SETUP_WINE_DISPLAY=$(cat "$window_prefix.display") exec "$here/run-under-wine.sh" "$window_prefix" "$@"
fi
exec "$here/run-under-wine.sh" "$shared_prefix" "$@"

#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own prefix, which is
# made on first use; every test program and test discovery goes through here.
# Usage: run-under-wine.sh <prefix folder> <program.exe> [arguments...]
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine's own boxes (the configuration update) have no place in a test run.
export DISPLAY=${SETUP_WINE_DISPLAY-}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wineserver -w
  fi
  exec 9>&-
fi
exec wine "$@"

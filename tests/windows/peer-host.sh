#!/usr/bin/env bash
# Runs a Windows test program under Wine beside the peer host, which starts on this
# (Linux) side the peers the program asks for; the program finds the host through
# SETUP_PEER_HOST. Used as the test programs' emulator.
# Usage: peer-host.sh <peer-host program> <run-under-wine.sh> <prefix> <program.exe> [arguments...]
set -euo pipefail
host=$1 prefix=$3
work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A wineserver, with Wine's services, that outlives each program by a few seconds: the
# next test program finds them running instead of starting them all over again. Started
# apart, with no output of theirs tied to the test's, which would otherwise wait for them.
if [ -f "$prefix/system.reg" ]; then
  WINEPREFIX=$prefix wineserver -p5 </dev/null >/dev/null 2>&1 || true
  "$2" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
"$host" "$prefix" "$work/port" &
pid=$!
for _ in $(seq 200); do
  [ -f "$work/port" ] && break
  sleep 0.05
done
SETUP_PEER_HOST=$(cat "$work/port")
export SETUP_PEER_HOST
shift 1
"$@"

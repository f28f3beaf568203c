#!/usr/bin/env bash
# Runs a command beside the archive peer (archive-peer.py) on this (Linux) side, for
# Windows test programs under Wine, which cannot run Info-ZIP zip themselves; the command
# learns the peer's port from SETUP_ARCHIVE_PEER_PORT.
# Usage: archive-peer.sh <scripts folder> <command> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$1
shift
ports=$(mktemp)
python3 "$here/archive-peer.py" "$scripts" >"$ports" 2>/dev/null &
peer=$!
cleanup() {
  kill "$peer" 2>/dev/null || true
  wait "$peer" 2>/dev/null || true
  rm -f "$ports"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
for _ in $(seq 200); do
  [ -s "$ports" ] && break
  kill -0 "$peer" 2>/dev/null || { echo "the archive peer did not start" >&2; exit 1; }
  sleep 0.05
done
SETUP_ARCHIVE_PEER_PORT=$(head -n1 "$ports")
export SETUP_ARCHIVE_PEER_PORT
"$@"

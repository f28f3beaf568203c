#!/usr/bin/env bash
# A virtual display for the Windows tests that open windows, with a Wine prefix of its own:
# Wine ties a prefix's desktop to the display its first window opened on, so the prefix
# the other tests share (and list their tests in) without a display cannot serve.
# The screen holds the window at 192 dots per inch.
# Usage: virtual-display.sh start|stop <prefix folder>
# start makes the prefix when missing, starts Xvfb and writes its display to
# <prefix>.display, which run-on-display.sh reads; stop ends Wine there and the display.
set -euo pipefail
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
case $action in
  start)
    "$0" stop "$prefix" || true
    if [ ! -f "$prefix/system.reg" ]; then
      rm -rf "$prefix"
      mkdir -p "$(dirname "$prefix")"
      DISPLAY= wineboot --init >/dev/null 2>&1
    fi
    DISPLAY= wineserver -k 2>/dev/null || true
    DISPLAY= wineserver -w
    number=$(mktemp)
    # Xvfb picks a free display and names it once it listens.
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
    echo $! >"$prefix.xvfb"
    for _ in $(seq 100); do
      [ -s "$number" ] && break
      sleep 0.1
    done
    [ -s "$number" ] || { echo "Xvfb did not start"; exit 1; }
    display=":$(tr -d '\n' <"$number")"
    rm -f "$number"
    # Wine's desktop process starts once here, not raced by the first tests that start
    # side by side (which can keep one of them waiting for minutes).
    DISPLAY=$display wine winecfg /v >/dev/null 2>&1 || true
    echo "$display" >"$prefix.display"
    ;;
  stop)
    DISPLAY= wineserver -k 2>/dev/null || true
    if [ -f "$prefix.xvfb" ]; then
      kill "$(cat "$prefix.xvfb")" 2>/dev/null || true
    fi
    rm -f "$prefix.xvfb" "$prefix.display"
    ;;
esac

#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG (rsvg-convert, Debian package librsvg2-bin).
# The PNGs are kept in the tree, so that building needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" korvane-setup.svg -o "hicolor/${size}x${size}/apps/korvane-setup.png"
done

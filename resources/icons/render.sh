#!/usr/bin/env bash
# Renders the icon's PNG sizes from qoril-html2txt.svg (the sizes the icon
# theme standard expects an application to ship). The PNGs are
# committed; run this again after changing the SVG. Needs rsvg-convert
# (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" qoril-html2txt.svg -o "${size}x${size}/qoril-html2txt.png"
done

#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from fennerlode.svg (needs librsvg2-bin).
# The PNGs are kept in the repository, so building does not need this.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" fennerlode.svg -o "fennerlode-$size.png"
done

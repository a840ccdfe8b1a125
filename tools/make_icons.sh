#!/usr/bin/env bash
# Renders the desktop icon packaging/autogun.svg into the PNG sizes the install puts under
# share/icons/hicolor/NxN/apps (packaging/icons/NxN/autogun.png); the web page's manifest names
# 192 and 512, the sizes that installers of web apps ask for. The PNGs are kept in git so
# that a build needs no SVG renderer; run this after changing the SVG.
# Needs rsvg-convert (Debian's librsvg2-bin; ImageMagick here cannot read SVG).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
for n in 16 24 32 48 64 128 192 256 512; do
  mkdir -p "$here/packaging/icons/${n}x${n}"
  rsvg-convert -w "$n" -h "$n" -o "$here/packaging/icons/${n}x${n}/autogun.png" "$here/packaging/autogun.svg"
done
echo "make_icons: packaging/icons/{16,24,32,48,64,128,192,256,512}"

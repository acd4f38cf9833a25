#!/bin/sh
# Renders the cups-filters test page once at 300 dpi, bitonal, and stores it
# as the committed G4 TIFF that the A2iA real-world test reads.
# Usage: make_testpage.sh <build folder>   (a2ia_make_g4 must be built)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
tmp=$(mktemp -d)
pdftoppm -r 300 -mono -tiff -singlefile /usr/share/cups/data/default-testpage.pdf "$tmp/page"
"$build/tests/helpers/a2ia_make_g4" "$tmp/page.tif" "$here/cups_testpage_300.tif"
rm -rf "$tmp"

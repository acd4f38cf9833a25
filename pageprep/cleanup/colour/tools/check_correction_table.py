#!/usr/bin/python3
"""Checks the colour correction's table against numpy, end to end.

Writes a page that holds every even colour (r, g, b), all 128^3 of them, as
a 2048 x 1024 PNG, and a coefficient file with a full cubic polynomial in
every channel (smoothing mode 0). Runs `pageprep` with the correction keys
and compares every output pixel with numpy's evaluation of the same
polynomial (terms summed in the file's order, + 0.5, truncated, clamped to
0..255). The page's pixels are held in memory as blue, green, red, so a, b
and c (and output channels 0, 1, 2) are blue, green and red of the PNG. Prints the number of channel values that differ and exits 1 if
any does.

usage: check_correction_table.py [BUILD_DIR] (default: build)
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

# Coefficients per output channel in the file's term order:
# a^3, a^2 b, a^2 c, a b^2, a b c, a c^2, b^3, b^2 c, b c^2, c^3,
# a^2, a b, a c, b^2, b c, c^2, a, b, c, 1.
COEFFICIENTS = [
    [1.1e-6, -2.0e-7, 3.0e-7, 4.0e-7, -5.0e-7, 2.0e-7, 1.0e-7, -3.0e-7, 2.5e-7, -1.5e-7,
     -4.0e-4, 1.0e-4, -6.0e-5, 2.0e-5, 3.0e-5, -1.0e-5, 1.08, 0.03, -0.02, -3.25],
    [-3.0e-7, 6.0e-7, -1.0e-7, 2.0e-7, 1.0e-7, -4.0e-7, 9.0e-7, 3.0e-7, -2.0e-7, 1.0e-7,
     1.0e-4, -2.0e-4, 5.0e-5, -3.0e-4, 1.0e-4, 2.0e-5, -0.04, 1.02, 0.05, 4.5],
    [2.0e-7, -1.0e-7, 4.0e-7, -2.0e-7, 3.0e-7, 5.0e-7, -1.0e-7, 2.0e-7, 1.0e-7, 7.0e-7,
     -5.0e-5, 2.0e-5, -1.0e-4, 6.0e-5, -2.0e-4, -3.0e-4, 0.02, -0.06, 1.11, 12.75],
]


def every_even_colour():
    i, j, k = np.meshgrid(np.arange(128), np.arange(128), np.arange(128), indexing="ij")
    rgb = np.stack([2 * i, 2 * j, 2 * k], axis=-1).reshape(1024, 2048, 3)
    return rgb.astype(np.uint8)


def numpy_correction(rgb):
    bgr = rgb[..., ::-1]
    a, b, c = (bgr[..., n].astype(np.float64) for n in range(3))
    terms = [a * a * a, a * a * b, a * a * c, a * b * b, a * b * c, a * c * c, b * b * b,
             b * b * c, b * c * c, c * c * c, a * a, a * b, a * c, b * b, b * c, c * c,
             a, b, c, np.ones_like(a)]
    out = np.empty(rgb.shape, np.uint8)
    for s in range(3):
        v = np.zeros_like(a)
        for t, term in enumerate(terms):
            v = v + term * COEFFICIENTS[s][t]
        out[..., 2 - s] = np.clip(np.floor(v + 0.5), 0, 255).astype(np.uint8)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build", metavar="BUILD_DIR", help="the build folder (default build)")
    build = parser.parse_args().build
    with tempfile.TemporaryDirectory() as tmp:
        page = every_even_colour()
        Image.fromarray(page, "RGB").save(os.path.join(tmp, "every_colour.png"), dpi=(300, 300))
        with open(os.path.join(tmp, "cubic.bin"), "wb") as f:
            f.write(struct.pack("<60d", *sum(COEFFICIENTS, [])) + struct.pack("<i", 0))
        ops = ('_LoadSettingsFile_<PropertyName="CColorCorr.Enable" Value="1"> '
               f'_LoadSettingsFile_<PropertyName="CColorCorr.Coefficients_Folder.Str" Value="{tmp}/"> '
               '_LoadSettingsFile_<PropertyName="CColorCorr.Coefficients_File.Str" Value="cubic.bin">')
        out = os.path.join(tmp, "out")
        # The result is compared also when the correction left it unchanged.
        subprocess.run([os.path.join(build, "bin", "pageprep"), "-q", "--write-unchanged", "-o", out, "--ops", ops,
                        os.path.join(tmp, "every_colour.png")], check=True)
        ours = np.asarray(Image.open(os.path.join(out, "every_colour.png")).convert("RGB"))
        expected = numpy_correction(page)
        changed = int(np.count_nonzero(expected != page))
        differ = int(np.count_nonzero(ours != expected))
        print(f"{page.shape[0] * page.shape[1]} colours, {changed} channel values changed by the "
              f"polynomial, {differ} differ from numpy")
        return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())

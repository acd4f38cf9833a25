#!/usr/bin/python3
"""Writes the photographs of the dithered-picture tests: scikit-image's
camera (grey), astronaut, coffee and chelsea (colour), as binary PGM / PPM
files (PPM samples in blue, green, red order, as the library holds colour
pixels) in OUTDIR. Each file is renamed into place when whole, and
chelsea.ppm is written last, so its presence means all are there.

    /usr/bin/python3 make_photo_pages.py OUTDIR

Needs python3-skimage and python3-numpy.
"""
import os
import sys

import numpy as np
from skimage import data

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write(name, pixels):
    path = os.path.join(out, name)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    h, w = pixels.shape[:2]
    with open(tmp, "wb") as f:
        f.write(b"P5\n" if pixels.ndim == 2 else b"P6\n")
        f.write(b"%d %d\n255\n" % (w, h))
        f.write(np.ascontiguousarray(pixels, dtype=np.uint8).tobytes())
    os.replace(tmp, path)


write("camera.pgm", data.camera())
for name in ("astronaut", "coffee", "chelsea"):
    write(name + ".ppm", getattr(data, name)()[:, :, ::-1])

#!/usr/bin/python3
"""Makes a small mixed batch of colour scans for the colour-page modules.

Writes into the given folder (default samples/colour_batch):
  text_black.png     black text on white, with a one-pixel red/blue fringe
                     beside every stroke (a misregistered scanner)
  text_stamp.png     the same page with a red stamp
  text_logo.png      the same page with a small blue logo (about 1 % of it)
  tinted_paper.png   black text on pale, textured cream paper
  correction.bin     a coefficient file of the colour correction: a mild
                     warming (channel 2 x 1.05, channel 0 x 0.95), mode 0

Pages are 850 x 1100 pixels at 100 dpi (A4-like letter size), deterministic.
"""
import os
import struct
import sys

import numpy as np
from PIL import Image

W, H = 850, 1100


def text_page(paper=(255, 255, 255), texture=0, seed=1):
    rng = np.random.default_rng(seed)
    page = np.empty((H, W, 3), np.int16)
    page[:] = paper
    if texture:
        page += rng.integers(-texture, texture + 1, (H, W, 1), dtype=np.int16)
    for top in range(120, 1000, 28):
        x = 80
        while x < 760:
            word = int(rng.integers(3, 9)) * 9
            page[top:top + 14, x:x + word][:, ::9] = 20
            page[top:top + 14, x + 1:x + word][:, ::9] = 20
            page[top:top + 14, x + 2:x + word][:, ::9] = 20
            x += word + 14
    return page


def add_fringes(page):
    dark = (page[:, :, 0] < 60)
    right = np.zeros_like(dark)
    right[:, 1:] = dark[:, :-1] & ~dark[:, 1:]
    left = np.zeros_like(dark)
    left[:, :-1] = dark[:, 1:] & ~dark[:, :-1]
    page[right] = (60, 60, 200)   # channel order of the file: R, G, B
    page[left] = (200, 90, 60)
    return page


def save(page, path):
    Image.fromarray(np.clip(page, 0, 255).astype(np.uint8), "RGB").save(path, dpi=(100, 100))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "colour_batch")
    os.makedirs(out, exist_ok=True)
    save(add_fringes(text_page()), os.path.join(out, "text_black.png"))
    stamp = add_fringes(text_page())
    yy, xx = np.ogrid[:H, :W]
    ring = np.abs(np.hypot(yy - 850, xx - 600) - 90) < 8
    stamp[ring] = (200, 30, 40)
    save(stamp, os.path.join(out, "text_stamp.png"))
    logo = add_fringes(text_page())
    logo[40:130, 700:800] = (30, 70, 200)
    save(logo, os.path.join(out, "text_logo.png"))
    save(text_page(paper=(245, 236, 214), texture=6, seed=3), os.path.join(out, "tinted_paper.png"))
    coefficients = [0.0] * 60
    coefficients[16] = 0.95         # channel 0 from a
    coefficients[20 + 17] = 1.0     # channel 1 from b
    coefficients[40 + 18] = 1.05    # channel 2 from c
    with open(os.path.join(out, "correction.bin"), "wb") as f:
        f.write(struct.pack("<60d", *coefficients) + struct.pack("<i", 0))


if __name__ == "__main__":
    main()

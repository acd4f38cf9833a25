#!/usr/bin/python3
"""Makes two grey sample pages for the bitonal conversion of mixed pages.

photo_page.png: a 200 dpi text page (DejaVu Serif, the GPL-3 text of
base-files) with scikit-image's "camera" photograph pasted at a known box
(x 700..1211, y 600..1111); speckled_page.png: the same text without the
photograph, with faint specks of 1 to 3 pixels (grey 150..190 on paper 215)
between the letters, one per 400 pixels. Deterministic.

    /usr/bin/python3 samples/make_mixed_pages.py [OUTDIR]   (default samples)

Needs python3-pil, python3-numpy, python3-skimage and fonts-dejavu-core.
"""
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from skimage import data

out = sys.argv[1] if len(sys.argv) > 1 else "samples"
os.makedirs(out, exist_ok=True)
DPI = 200
W, H = int(8.27 * DPI), int(11.69 * DPI)
PHOTO = (700, 600)

font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", int(10 * DPI / 72))
with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as f:
    lines = [line.rstrip() for line in f]


def text_page(skip_box):
    page = Image.new("L", (W, H), 215)
    draw = ImageDraw.Draw(page)
    y, margin, pitch = 120, 120, int(10 * DPI / 72 * 1.4)
    for line in lines:
        if y + pitch > H - 120:
            break
        if skip_box and PHOTO[1] - pitch <= y <= PHOTO[1] + 512:
            draw.text((margin, y), line[:20], fill=50, font=font)
        else:
            draw.text((margin, y), line, fill=50, font=font)
        y += pitch
    return page.filter(ImageFilter.BoxBlur(0.6))


def save(image, name):
    path = os.path.join(out, name)
    image.save(path + ".tmp.png", dpi=(DPI, DPI))
    os.replace(path + ".tmp.png", path)


photo = text_page(True)
photo.paste(Image.fromarray(data.camera()), PHOTO)
save(photo, "photo_page.png")

speckled = np.asarray(text_page(False)).copy()
rng = random.Random(400)
ink = speckled < 200
for _ in range(W * H // 400):
    x, y, size = rng.randrange(8, W - 12), rng.randrange(8, H - 12), rng.randrange(1, 4)
    if not ink[y - 4:y + size + 4, x - 4:x + size + 4].any():
        speckled[y:y + size, x:x + size] = rng.randrange(150, 191)
save(Image.fromarray(speckled), "speckled_page.png")

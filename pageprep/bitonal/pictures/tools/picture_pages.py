#!/usr/bin/python3
"""Makes the real-world pages of the picture-detection test.

Pages of text (the GPL text of /usr/share/common-licenses in DejaVu fonts
from fonts-dejavu-core) with photographs from python3-skimage's data folder
(astronaut.png, coffee.png, chelsea.png, camera.png) pasted at known boxes,
on letter-size pages at 200 and 300 dpi, in colour and in grey. Each page is
written as binary PPM (colour) or PGM (grey), first under a temporary name
and then renamed into place, and boxes.txt lists one page a line:
"file dpi x0 y0 x1 y1 [x0 y0 x1 y1 ...]" (boxes half-open, in pixels).

usage: picture_pages.py [--png] OUT_DIR
(--png: PNG files in place of PPM/PGM, for `pageprep`, which reads PNG.)
Needs python3-pil only.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

DATA = "/usr/lib/python3/dist-packages/skimage/data/"
FONTS = "/usr/share/fonts/truetype/dejavu/"
TEXT = open("/usr/share/common-licenses/GPL-3", encoding="utf-8").read().split("\n")

# Photo, left, top, width in inches on an 8.5 x 11 inch page.
LAYOUTS = [
    [("astronaut.png", 1.0, 1.6, 3.0), ("coffee.png", 4.6, 5.9, 3.0)],
    [("chelsea.png", 4.2, 1.2, 3.3), ("camera.png", 1.1, 6.4, 2.6)],
]


def text_page(width, height, dpi, seed):
    img = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(img)
    name = ("DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf")[seed % 3]
    font = ImageFont.truetype(FONTS + name, int(dpi * 10 / 72))  # 10 points
    line = 30 * seed
    y = int(0.8 * dpi)
    while y < height - int(0.9 * dpi):
        draw.text((int(0.8 * dpi), y), TEXT[line % len(TEXT)][:90], fill=(20, 20, 20), font=font)
        line += 1
        y += int(dpi * 14 / 72)
    return img


def save(img, path, kind):
    tmp = path + ".part"
    img.save(tmp, format=kind)
    os.replace(tmp, path)


def main():
    png = "--png" in sys.argv[1:]
    out = [a for a in sys.argv[1:] if a != "--png"][0]
    os.makedirs(out, exist_ok=True)
    lines = []
    seed = 0
    for dpi in (200, 300):
        for mode in ("colour", "grey"):
            for layout in LAYOUTS:
                width, height = int(8.5 * dpi), int(11 * dpi)
                page = text_page(width, height, dpi, seed)
                draw = ImageDraw.Draw(page)
                boxes = []
                for photo, left, top, inches in layout:
                    picture = Image.open(DATA + photo).convert("RGB")
                    w = int(inches * dpi)
                    h = int(w * picture.height / picture.width)
                    picture = picture.resize((w, h), Image.LANCZOS)
                    x0, y0 = int(left * dpi), int(top * dpi)
                    gutter = int(0.12 * dpi)
                    draw.rectangle((x0 - gutter, y0 - gutter, x0 + w + gutter - 1, y0 + h + gutter - 1),
                                   fill=(255, 255, 255))
                    page.paste(picture, (x0, y0))
                    boxes += [x0, y0, x0 + w, y0 + h]
                if mode == "grey":
                    page = page.convert("L")
                if png:
                    name = "page%02d.png" % seed
                else:
                    name = "page%02d.%s" % (seed, "ppm" if mode == "colour" else "pgm")
                save(page, os.path.join(out, name), "PNG" if png else "PPM")
                lines.append(" ".join([name, str(dpi)] + [str(v) for v in boxes]))
                seed += 1
    tmp = os.path.join(out, "boxes.txt.part")
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, os.path.join(out, "boxes.txt"))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Measures the colour detection on pages made from installed material.

Renders 100 pages of text (the GPL text of /usr/share/common-licenses in
DejaVu fonts from fonts-dejavu-core, 8 to 10 points) at 200 dpi, 1700 x 2200, and saves each
as PNG and as JPEG at quality 75 (200 pages). Pages without colour content:
plain black text, black text with colour fringes from a one-pixel channel
shift, text with the grey `camera.png`. Pages with colour content: the
colour photos `astronaut.png`, `coffee.png`, `chelsea.png` (python3-skimage),
red stamps, highlighter strokes (yellow, pale yellow, green, pink), coloured
text, logos from 3 % down to 0.5 % of the page, coloured paper. Runs
`pageprep --ops _DoColorDetection_` over them; a page written as G4 TIFF was
called bitonal. Prints the count right, each miss, and exits 1 below 99 %.

usage: colour_accuracy.py [BUILD_DIR] [WORK_DIR] [SETTINGS]
(SETTINGS: settings items put before _DoColorDetection_, e.g.
_LoadSettingsFile_<PropertyName="CColrDet.Non_Jpeg_Rad.Int" Value="9">)
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from skimage import data

S = 2  # pixels per unit of the layout below (a 100 dpi letter page)
W, H = 850 * S, 1100 * S
FONTS = "/usr/share/fonts/truetype/dejavu/"
TEXT = open("/usr/share/common-licenses/GPL-3", encoding="utf-8").read().split("\n")


def text_page(seed, paper=(255, 255, 255), ink=(20, 20, 20), texture=0):
    rng = np.random.default_rng(seed)
    img = Image.new("RGB", (W, H), paper)
    draw = ImageDraw.Draw(img)
    font = ImageFont.truetype(FONTS + ("DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf")[seed % 3],
                              S * (11 + seed % 4))
    line = int(rng.integers(0, len(TEXT) - 80))
    y = 70 * S
    while y < H - 80 * S:
        draw.text((70 * S, y), TEXT[line % len(TEXT)][:95], fill=ink, font=font)
        line += 1
        y += S * (18 + seed % 4)
    page = np.asarray(img).astype(np.int16)
    if texture:
        page = page + rng.integers(-texture, texture + 1, (H, W, 1), dtype=np.int16)
    return page


def fringes(page):
    # A misregistered scanner: red one pixel right, blue one pixel down.
    out = page.copy()
    out[:, 1:, 0] = page[:, :-1, 0]
    out[1:, :, 2] = page[:-1, :, 2]
    return out


def paste(page, picture, x, y, width):
    pic = Image.fromarray(picture).convert("RGB")
    pic = pic.resize((width, int(width * pic.height / pic.width)))
    arr = np.asarray(pic).astype(np.int16)
    page[y:y + arr.shape[0], x:x + arr.shape[1]] = arr[:H - y, :W - x]
    return page


def pages():
    """Yields (name, page, has colour)."""
    for k in range(12):
        yield f"plain_{k}", text_page(k), False
    for k in range(12):
        yield f"fringes_{k}", fringes(text_page(100 + k)), False
    for k in range(8):
        yield f"grey_photo_{k}", paste(text_page(200 + k), data.camera(), S * (120 + 20 * k), S * 500, S * (360 + 20 * k)), False
    photos = (("astronaut", data.astronaut()), ("coffee", data.coffee()), ("chelsea", data.chelsea()))
    for k in range(12):
        name, pic = photos[k % 3]
        yield f"photo_{name}_{k}", paste(text_page(300 + k), pic, S * (100 + 15 * k), S * 450, S * (220 + 30 * k)), True
    yy, xx = np.ogrid[:H, :W]
    for k in range(10):
        page = fringes(text_page(400 + k)) if k % 2 else text_page(400 + k)
        ring = np.abs(np.hypot(yy - 850 * S, xx - 600 * S) - S * (50 + 6 * k)) < S * (5 + k % 3)
        page[ring] = (200 - 5 * k, 30 + 4 * k, 40)
        yield f"stamp_{k}", page, True
    markers = ((255, 240, 60), (255, 250, 150), (130, 240, 110), (255, 150, 210))
    for k in range(12):
        page = text_page(500 + k)
        top, left, right = S * (300 + 18 * k), 70 * S, S * (270 + 25 * k)
        marked = page[top:top + 18 * S, left:right]
        ink = marked.min(axis=2, keepdims=True) < 128
        colour = np.array(markers[k % 4], np.int16)
        page[top:top + 18 * S, left:right] = np.where(ink, marked, colour)
        yield f"highlighter_{k}", page, True
    inks = ((180, 20, 20), (20, 40, 170), (20, 120, 40), (140, 30, 140))
    for k in range(10):
        page = text_page(600 + k)
        colour_text = text_page(600 + k, ink=inks[k % 4])
        rows = slice(S * (400 + 20 * k), S * (560 + 20 * k))
        page[rows] = colour_text[rows]
        yield f"colour_text_{k}", page, True
    for k in range(12):
        page = text_page(700 + k)
        share = 0.03 - k * (0.025 / 11)  # 3 % .. 0.5 % of the page
        side = int(np.sqrt(share * W * H))
        logo = np.zeros((side, side, 3), np.int16)
        logo[:] = (30, 70, 200) if k % 2 else (230, 120, 20)
        logo[side // 3:2 * side // 3, :] = (250, 250, 250)
        page[40 * S:40 * S + side, W - 60 * S - side:W - 60 * S] = logo
        yield f"logo_{k}", page, True
    papers = ((250, 235, 200), (220, 235, 250), (235, 250, 220), (250, 220, 225), (255, 250, 190))
    for k in range(12):
        yield f"paper_{k}", text_page(800 + k, paper=papers[k % 5], texture=3 * (k % 2)), True


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="colour_accuracy_")
    src = os.path.join(work, "pages")
    os.makedirs(src, exist_ok=True)
    truth = {}
    for name, page, colour in pages():
        img = Image.fromarray(np.clip(page, 0, 255).astype(np.uint8), "RGB")
        img.save(os.path.join(src, name + ".png"), dpi=(100 * S, 100 * S))
        img.save(os.path.join(src, name + "_q75.jpg"), quality=75, dpi=(100 * S, 100 * S))
        truth[name + ".png"] = colour
        truth[name + "_q75.jpg"] = colour
    settings = sys.argv[3] + " " if len(sys.argv) > 3 else ""
    out = os.path.join(work, "out")
    if os.path.isdir(out):
        for f in os.listdir(out):
            os.remove(os.path.join(out, f))
    files = [os.path.join(src, f) for f in sorted(truth)]
    subprocess.run([os.path.join(build, "bin", "pageprep"), "-o", out, "--ops", settings + "_DoColorDetection_"] + files,
                   check=True, stdout=subprocess.DEVNULL)
    right, misses = 0, []
    for f, colour in sorted(truth.items()):
        called_colour = not os.path.exists(os.path.join(out, os.path.splitext(f)[0] + ".tif"))
        if called_colour == colour:
            right += 1
        else:
            misses.append(f"{f}: {'colour' if colour else 'no colour'} called "
                          f"{'colour' if called_colour else 'no colour'}")
    for m in misses:
        print("miss", m)
    print(f"{right} of {len(truth)} pages right ({100.0 * right / len(truth):.1f} %)")
    return 0 if right * 100 >= 99 * len(truth) else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Measures the colour detection on pages made from installed material.

Renders 100 pages of text (the GPL text of /usr/share/common-licenses in
DejaVu fonts from fonts-dejavu-core, 8 to 10 points) at 200 dpi, 1700 x 2200, and saves each
as PNG and as JPEG at quality 75 (200 pages). Pages without colour content:
plain black text, black text with colour fringes from a one-pixel channel
shift, text with the grey `camera.png`.

The fringes are those of a scanner whose colour channels are read one after
the other while the sheet moves (a contact sensor flashing red, green and
blue, or the three lines of a CCD): the optics blur the page a little
(Gaussian, sigma 0.6 pixel) and one channel (red or blue) lands one pixel
off along the feed. Two harsher patterns are run as well and reported apart,
outside the 200 pages: one channel one pixel off across the feed (a lens's
colour error, which is far smaller on a real scanner), and red one pixel
across the feed with blue one pixel along it on unblurred text.

Pages with colour content: the colour photos `astronaut.png`, `coffee.png`,
`chelsea.png` (python3-skimage), red stamps, highlighter strokes (yellow, pale
yellow, green, pink), coloured text, logos from 3 % down to 0.5 % of the page,
coloured paper. Runs `pageprep --ops _DoColorDetection_` over them (on four
workers, the page detection off: the pages fill the whole image); a page
written as G4 TIFF was called bitonal. Prints the count right, each miss, and exits 1 below 99 %.

usage: colour_accuracy.py [BUILD_DIR] [WORK_DIR] [SETTINGS]
(SETTINGS: settings items put before _DoColorDetection_, e.g.
_LoadSettingsFile_<PropertyName="CColrDet.Non_Jpeg_Rad.Int" Value="9">)
"""
import argparse
import itertools
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from skimage import data

JOBS = 4  # pageprep's workers: the share of a machine a check may take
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


def fringes(page, seed, across=False):
    # Scanner optics, then one channel read one line early or late (or, with
    # across, one pixel off across the feed, as a lens's colour error would
    # put it if it were that large).
    img = Image.fromarray(np.clip(page, 0, 255).astype(np.uint8), "RGB").filter(ImageFilter.GaussianBlur(0.6))
    blurred = np.asarray(img).astype(np.int16)
    out = blurred.copy()
    channel = (0, 2)[seed % 2]
    if across:
        out[:, 1:, channel] = blurred[:, :-1, channel]
    elif (seed // 2) % 2:
        out[1:, :, channel] = blurred[:-1, :, channel]
    else:
        out[:-1, :, channel] = blurred[1:, :, channel]
    return out


def crossed_fringes(page):
    # Not a scanner's pattern: red one pixel across the feed, blue one along it.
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
        yield f"fringes_{k}", fringes(text_page(100 + k), k), False
    for k in range(8):
        yield f"grey_photo_{k}", paste(text_page(200 + k), data.camera(), S * (120 + 20 * k), S * 500, S * (360 + 20 * k)), False
    photos = (("astronaut", data.astronaut()), ("coffee", data.coffee()), ("chelsea", data.chelsea()))
    for k in range(12):
        name, pic = photos[k % 3]
        yield f"photo_{name}_{k}", paste(text_page(300 + k), pic, S * (100 + 15 * k), S * 450, S * (220 + 30 * k)), True
    yy, xx = np.ogrid[:H, :W]
    for k in range(10):
        page = fringes(text_page(400 + k), k // 2) if k % 2 else text_page(400 + k)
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


def stress_pages():
    """Yields (kind, name, page, has colour) of the harsher fringe patterns."""
    for k in range(12):
        yield "across", f"across_fringes_{k}", fringes(text_page(100 + k), k, across=True), False
        yield "crossed", f"crossed_fringes_{k}", crossed_fringes(text_page(100 + k)), False


def judge(out, truth):
    """Returns (right, misses): a page written as G4 TIFF was called bitonal."""
    right, misses = 0, []
    for f, colour in sorted(truth.items()):
        called_colour = not os.path.exists(os.path.join(out, os.path.splitext(f)[0] + ".tif"))
        if called_colour == colour:
            right += 1
        else:
            misses.append(f"{f}: {'colour' if colour else 'no colour'} called "
                          f"{'colour' if called_colour else 'no colour'}")
    return right, misses


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build", metavar="BUILD_DIR", help="the build folder (default build)")
    parser.add_argument("work", nargs="?", metavar="WORK_DIR", help="the pages' folder (default: a new temporary one)")
    parser.add_argument("ops", nargs="?", default="", metavar="OPS", help="more of the operations text")
    args = parser.parse_args()
    build = args.build
    work = args.work or tempfile.mkdtemp(prefix="colour_accuracy_")
    src = os.path.join(work, "pages")
    os.makedirs(src, exist_ok=True)
    truth, stress = {}, {"across": {}, "crossed": {}}
    # One page in memory at a time.
    source = itertools.chain(((truth, name, page, colour) for name, page, colour in pages()),
                             ((stress[kind], name, page, colour) for kind, name, page, colour in stress_pages()))
    for table, name, page, colour in source:
        img = Image.fromarray(np.clip(page, 0, 255).astype(np.uint8), "RGB")
        img.save(os.path.join(src, name + ".png"), dpi=(100 * S, 100 * S))
        img.save(os.path.join(src, name + "_q75.jpg"), quality=75, dpi=(100 * S, 100 * S))
        table[name + ".png"] = colour
        table[name + "_q75.jpg"] = colour
    # The pages fill the whole image: there is no scanner backing around
    # them for the page detection to find, so the whole image is the page.
    settings = '_LoadSettingsFile_<PropertyName="CSkwDet.PageDetection.Bool" Value="0"> '
    settings += args.ops + " " if args.ops else ""
    out = os.path.join(work, "out")
    if os.path.isdir(out):
        for f in os.listdir(out):
            os.remove(os.path.join(out, f))
    files = [os.path.join(src, f) for f in sorted(truth) + sorted(stress["across"]) + sorted(stress["crossed"])]
    # One run on four workers; a colour page comes back unchanged and is
    # not copied, so only the bitonal results are files.
    run = subprocess.run([os.path.join(build, "bin", "pageprep"), "-q", "-j", str(JOBS), "-o", out, "--ops",
                          settings + "_DoColorDetection_"] + files)
    if run.returncode != 0:
        raise SystemExit("pageprep failed")
    right, misses = judge(out, truth)
    for m in misses:
        print("miss", m)
    print(f"{right} of {len(truth)} pages right ({100.0 * right / len(truth):.1f} %)")
    for kind, text in (("across", "one channel one pixel across the feed"),
                       ("crossed", "red across and blue along the feed, unblurred")):
        stress_right, stress_misses = judge(out, stress[kind])
        for m in stress_misses:
            print("harsher fringes, miss", m)
        print(f"harsher fringes ({text}): {stress_right} of {len(stress[kind])} pages right")
    return 0 if right * 100 >= 99 * len(truth) else 1


if __name__ == "__main__":
    sys.exit(main())

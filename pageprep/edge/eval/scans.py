"""Scans with a known turn, made from rendered documentation pages.

A page is rendered grey with pdftoppm and turned by a known angle (bicubic,
about the sheet's centre). It is then laid either on a light scanner
backing (a level of 225-250 around the sheet, a faint shadow along some of
its edges, the sensor's noise and the optics' blur) or with a surround as
white as its paper (the sheet fills the scan, the corners the turn opens
are paper-white). The page itself, upright, is kept as the truth that a
result is measured against.

Every choice comes from a seeded random generator, so that a run of the
evaluation makes the same scans again.
"""
import glob
import gzip
import os
import shutil
import subprocess

import numpy as np
from PIL import Image, ImageFilter

# Backing levels of light flatbed lids and sheet-fed scanner backings.
BACKING_LEVELS = (225, 250)
# Backing around the sheet: 0.15 to 0.4 inch on each side.
MARGIN_INCHES = (0.15, 0.4)
# A shadow along a sheet edge: this many levels darker at the edge, fading
# over about 1/50 inch.
SHADOW_DEPTH = (12, 30)
SHADOW_INCHES = 0.02
# Sensor noise (standard deviation, levels) and optical blur (pixels).
NOISE_SIGMA = (1.5, 3.0)
BLUR_RADIUS = (0.5, 0.9)
# Turns, degrees, of both signs.
TURNS = (0.5, 3.0)


def unpacked(pdf, folder):
    """The PDF itself, or a copy unpacked into folder when it is gzipped."""
    if not pdf.endswith(".gz"):
        return pdf
    target = os.path.join(folder, os.path.basename(pdf)[:-3].replace(" ", "_"))
    if not os.path.exists(target):
        with gzip.open(pdf, "rb") as packed, open(target, "wb") as out:
            shutil.copyfileobj(packed, out)
    return target


def render(pdf, page, dpi, folder):
    """Page `page` of the PDF, grey at dpi, as a numpy array."""
    base = os.path.join(folder, "render-%d-%d" % (dpi, page))
    subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", str(page), "-l", str(page), "-png",
                    "-singlefile", unpacked(pdf, folder), base], check=True)
    image = np.asarray(Image.open(base + ".png").convert("L"))
    os.remove(base + ".png")
    return image


def page_count(pdf, folder):
    out = subprocess.run(["pdfinfo", unpacked(pdf, folder)], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def ink_share(page):
    return float((page < 128).mean())


def pick_angle(rng):
    return float(rng.uniform(*TURNS) * rng.choice((-1.0, 1.0)))


def turned(page, angle, fill):
    """The page turned by angle degrees (counter-clockwise as shown) about its
    centre, the image grown to hold it; the mask is 255 on the sheet."""
    sheet = Image.fromarray(page)
    image = sheet.rotate(angle, resample=Image.BICUBIC, expand=True, fillcolor=fill)
    mask = Image.new("L", sheet.size, 255).rotate(angle, resample=Image.BICUBIC, expand=True, fillcolor=0)
    return np.asarray(image).astype(np.float32), np.asarray(mask).astype(np.float32) / 255.0


def shadowed(backing, mask, rng, dpi):
    """A faint shadow cast along some edges of the sheet onto the backing."""
    reach = max(2, int(SHADOW_INCHES * dpi))
    shadow = np.zeros_like(backing)
    sheet = mask > 0.5
    for axis, step in ((0, 1), (0, -1), (1, 1), (1, -1)):
        if rng.random() < 0.5:
            continue
        depth = rng.uniform(*SHADOW_DEPTH)
        for k in range(1, reach + 1):
            moved = np.roll(sheet, step * k, axis=axis)
            shadow = np.maximum(shadow, np.where(moved & ~sheet, depth * (1.0 - (k - 1) / reach), 0.0))
    return backing - shadow


def light_backed_scan(page, angle, rng, dpi):
    """The page turned and laid on a light backing with a shadow, noise and
    blur; returns the scan (uint8) and where the sheet lies in it."""
    image, mask = turned(page, angle, 255)
    level = rng.uniform(*BACKING_LEVELS)
    margins = [int(rng.uniform(*MARGIN_INCHES) * dpi) for _ in range(4)]
    h, w = image.shape
    canvas_h, canvas_w = h + margins[1] + margins[3], w + margins[0] + margins[2]
    sheet = np.zeros((canvas_h, canvas_w), np.float32)
    sheet_mask = np.zeros_like(sheet)
    sheet[margins[1]:margins[1] + h, margins[0]:margins[0] + w] = image
    sheet_mask[margins[1]:margins[1] + h, margins[0]:margins[0] + w] = mask
    backing = shadowed(np.full_like(sheet, level), sheet_mask, rng, dpi)
    scan = sheet * sheet_mask + backing * (1.0 - sheet_mask)
    blurred = Image.fromarray(np.clip(scan, 0, 255).astype(np.uint8)).filter(
        ImageFilter.GaussianBlur(rng.uniform(*BLUR_RADIUS)))
    noisy = np.asarray(blurred).astype(np.float32) + rng.normal(0.0, rng.uniform(*NOISE_SIGMA), sheet.shape)
    return np.clip(np.rint(noisy), 0, 255).astype(np.uint8), (margins[0], margins[1])


def white_surround_scan(page, angle):
    """The page turned within a scan of its own size, the corners the turn
    opens as white as the paper (a sheet that fills the scanner's window)."""
    image, _ = turned(page, angle, 255)
    h, w = page.shape
    top, left = (image.shape[0] - h) // 2, (image.shape[1] - w) // 2
    return np.clip(np.rint(image[top:top + h, left:left + w]), 0, 255).astype(np.uint8)


def documentation_pages(pdfs, dpi, per_pdf, rng, folder, min_ink=0.01):
    """(pdf, page number, page) for up to per_pdf pages of each PDF that carry
    text (ink above min_ink), pages picked at random."""
    for pdf in pdfs:
        count = page_count(pdf, folder)
        order = list(rng.permutation(np.arange(1, count + 1)))
        taken = 0
        for number in order:
            if taken == per_pdf:
                break
            page = render(pdf, int(number), dpi, folder)
            if ink_share(page) < min_ink:
                continue
            taken += 1
            yield pdf, int(number), page


def save(image, path, dpi):
    Image.fromarray(image).save(path, dpi=(dpi, dpi))


def main():
    """scans.py light|white PAGE ANGLE OUT [--seed N]: one scan of a page
    file (grey, any format PIL reads) turned by ANGLE degrees, on a light
    backing or with a paper-white surround, at the page's resolution."""
    import argparse
    parser = argparse.ArgumentParser(description=main.__doc__.splitlines()[0].split(": ", 1)[1])
    parser.add_argument("kind", choices=["light", "white"])
    parser.add_argument("page")
    parser.add_argument("angle", type=float)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    source = Image.open(args.page)
    dpi = int(round(source.info.get("dpi", (300, 300))[0]))
    page = np.asarray(source.convert("L"))
    if args.kind == "light":
        scan, _ = light_backed_scan(page, args.angle, np.random.default_rng(args.seed), dpi)
    else:
        scan = white_surround_scan(page, args.angle)
    folder = os.path.dirname(args.out)
    if folder:
        os.makedirs(folder, exist_ok=True)
    save(scan, args.out, dpi)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A synthetic duplex batch with known truth for the blank-page detection.

Fronts: installed documentation text set with DejaVu and Liberation fonts,
and pages of the LaTeX base documentation rendered with pdftoppm. Backs:
  blank      paper with texture and specks, some with punch holes
  bleed      the front mirrored and faded to 10 .. 40 % of its contrast, on
             textured paper; the back scan is shifted by up to 2 mm across
             and 0.5 mm along the feed, turned by up to 0.5 degree and
             stretched by up to 1 % against the front
  line       one line of text of its own (over faint show-through)
  stamp      a rectangular stamp with text
  signature  a pen stroke
  pagenum    only a page number at the bottom (reported, no truth asked)
Each sheet lies on a dark scanner background, slightly turned. The batch is
written in grey and colour at 200 and 300 dpi and 1-bit at 300 dpi, then run
through build/bin/pageprep with page detection, hole fill, blank-page
detection and the merge: a sheet whose front comes back merged kept its
back, one that does not dropped it. Prints the confusion counts per kind.

    /usr/bin/python3 pageprep/cleanup/blank/eval/duplex_batch.py [--sheets N] [--keep DIR]
Needs python3-pil, python3-numpy, poppler-utils, fonts-dejavu-core,
fonts-liberation2 and texlive-latex-base-doc. Deterministic (seeded).
"""

import argparse
import glob
import math
import os
import random
import shutil
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
TOOL = os.path.join(ROOT, "build", "bin", "pageprep")
FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"]
TEXTS = ["/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
         "/usr/share/common-licenses/LGPL-2.1", "/usr/share/common-licenses/MPL-2.0"]
PDFS = sorted(glob.glob("/usr/share/texlive/texmf-dist/doc/latex/base/*.pdf"))
PAPER, BACKGROUND = 238, 45
KINDS = ["blank", "bleed", "line", "stamp", "signature", "pagenum"]
BLANK_KINDS = {"blank", "bleed"}
OPS = ('_LoadSettingsFile_<PropertyName="CSkewDetect.use_image" Value="2"> '
       '_DoSkewCorrectionPage_ _DoHoleFill_ _DoBlankPageDetection_ _DoMergeFrontBack_')


def text_front(rng, dpi):
    w, h = int(8.27 * dpi), int(11.69 * dpi)
    page = Image.new("L", (w, h), PAPER)
    draw = ImageDraw.Draw(page)
    font = ImageFont.truetype(rng.choice(FONTS), int(dpi * rng.choice([10, 11, 12]) / 72))
    words = open(rng.choice(TEXTS), encoding="utf-8", errors="replace").read().split()
    start = rng.randrange(0, max(1, len(words) - 800))
    x0, y = int(dpi), int(dpi)
    pitch = int(font.size * 1.35)
    k = start
    while y < h - dpi - pitch:
        line = ""
        while k < len(words) and draw.textlength(line + " " + words[k], font=font) < w - 2 * x0:
            line = (line + " " + words[k]).strip()
            k += 1
        draw.text((x0, y), line, fill=20, font=font)
        y += pitch
    return np.asarray(page, dtype=np.float32)


def pdf_front(rng, dpi, work):
    pdf = rng.choice(PDFS)
    base = os.path.join(work, "pdfpage")
    for f in glob.glob(base + "*"):
        os.remove(f)
    subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", "1", "-l", "1", "-png", pdf, base], check=True)
    im = Image.open(sorted(glob.glob(base + "*.png"))[0]).convert("L")
    w, h = int(8.27 * dpi), int(11.69 * dpi)
    page = Image.new("L", (w, h), 255)
    page.paste(im.crop((0, 0, min(w, im.width), min(h, im.height))), (0, 0))
    a = np.asarray(page, dtype=np.float32)
    return PAPER - (255 - a) * (PAPER - 20) / 255.0


def textured_paper(rng, shape):
    g = np.random.default_rng(rng.randrange(1 << 30))
    paper = PAPER + g.normal(0, 1.5, shape)
    # Specks: a few dark dots of one or two pixels.
    for _ in range(rng.randrange(3, 15)):
        y, x = rng.randrange(shape[0] - 2), rng.randrange(shape[1] - 2)
        paper[y:y + rng.randrange(1, 3), x:x + rng.randrange(1, 3)] = rng.randrange(40, 150)
    return paper


def warp(a, angle, dx, dy, stretch):
    """The image turned about its centre, shifted and stretched in x."""
    im = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))
    w, h = im.size
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    cx, cy = w / 2.0, h / 2.0
    # Output (x, y) takes input at the inverse map.
    m = [c / stretch, s / stretch, 0, -s, c, 0]
    m[2] = cx - m[0] * (cx + dx) - m[1] * (cy + dy)
    m[5] = cy - m[3] * (cx + dx) - m[4] * (cy + dy)
    return np.asarray(im.transform((w, h), Image.AFFINE, m, resample=Image.BILINEAR, fillcolor=PAPER),
                      dtype=np.float32)


def stamp_text(rng, page, dpi, kind):
    im = Image.fromarray(np.clip(page, 0, 255).astype(np.uint8))
    draw = ImageDraw.Draw(im)
    font = ImageFont.truetype(rng.choice(FONTS), int(dpi * 11 / 72))
    w, h = im.size
    if kind == "line":
        y = rng.randrange(int(dpi), h - 2 * int(dpi))
        draw.text((int(dpi), y), "Received with thanks, to be filed under account " + str(rng.randrange(10000, 99999)),
                  fill=25, font=font)
    elif kind == "stamp":
        x, y = rng.randrange(int(dpi), w - 3 * int(dpi)), rng.randrange(int(dpi), h - 2 * int(dpi))
        big = ImageFont.truetype(FONTS[0], int(dpi * 16 / 72))
        draw.rectangle((x, y, x + int(2.2 * dpi), y + int(0.8 * dpi)), outline=60, width=max(3, dpi // 60))
        draw.text((x + dpi // 8, y + dpi // 8), "PAID", fill=60, font=big)
        draw.text((x + dpi // 8, y + int(0.45 * dpi)), "2026-12-%02d" % rng.randrange(1, 29), fill=60, font=font)
    elif kind == "signature":
        x0, y0 = rng.randrange(int(dpi), w - 3 * int(dpi)), rng.randrange(int(2 * dpi), h - 2 * int(dpi))
        points = []
        for i in range(160):
            t = i / 159.0
            points.append((x0 + t * 2.4 * dpi + 0.12 * dpi * math.sin(t * 31),
                           y0 + 0.25 * dpi * math.sin(t * 17 + rng.random()) * (1 - t * 0.5)))
        draw.line(points, fill=30, width=max(2, dpi // 100))
    elif kind == "pagenum":
        draw.text((w // 2 - dpi // 8, h - int(0.8 * dpi)), str(rng.randrange(2, 99)), fill=25, font=font)
    return np.asarray(im, dtype=np.float32)


def punch(rng, page, dpi):
    d = (6 if rng.random() < 0.5 else 8) * dpi / 25.4
    cx = int(12 * dpi / 25.4)
    h = page.shape[0]
    yy, xx = np.ogrid[:page.shape[0], :page.shape[1]]
    for cy in (h / 2 - 40 * dpi / 25.4, h / 2 + 40 * dpi / 25.4):
        page[(xx - cx) ** 2 + (yy - cy) ** 2 <= (d / 2) ** 2] = BACKGROUND
    return page


def make_back(rng, kind, front, dpi):
    paper = textured_paper(rng, front.shape)
    mm = dpi / 25.4
    if kind in ("bleed", "line", "stamp", "signature", "pagenum"):
        # The show-through lies under the front's print on the same paper;
        # the back scan as a whole is moved against the front (on_scanner).
        contrast = rng.uniform(0.10, 0.40) if kind == "bleed" else rng.uniform(0.05, 0.15)
        paper = paper - contrast * (PAPER - front[:, ::-1])
    if kind != "bleed" and kind != "blank":
        paper = stamp_text(rng, paper, dpi, kind)
    if kind == "blank" and rng.random() < 0.5:
        paper = punch(rng, paper, dpi)
    return paper, (contrast if kind == "bleed" else 0)


def on_scanner(rng, page, dpi, angle, dx=0, dy=0, stretch=1.0):
    h, w = page.shape
    pad = int(0.25 * dpi)
    window = Image.new("L", (w + 2 * pad, h + 2 * pad), BACKGROUND)
    sheet = Image.fromarray(np.clip(page, 0, 255).astype(np.uint8))
    if stretch != 1.0:
        sheet = sheet.resize((int(round(w * stretch)), h), Image.BILINEAR)
    mask = Image.new("L", sheet.size, 255)
    sheet = sheet.rotate(angle, resample=Image.BILINEAR, expand=True, fillcolor=BACKGROUND)
    mask = mask.rotate(angle, resample=Image.NEAREST, expand=True, fillcolor=0)
    window.paste(sheet, ((window.width - sheet.width) // 2 + int(dx), (window.height - sheet.height) // 2 + int(dy)),
                 mask)
    return window


def write(image, path, fmt, dpi):
    if fmt == "colour":
        a = np.asarray(image, dtype=np.float32)
        rgb = np.stack([np.clip(a * 1.0, 0, 255), np.clip(a * 0.98, 0, 255), np.clip(a * 0.94, 0, 255)], axis=2)
        Image.fromarray(rgb.astype(np.uint8), "RGB").save(path, dpi=(dpi, dpi))
    elif fmt == "bitonal":
        image.point(lambda v: 255 if v >= 128 else 0).convert("1").save(path, dpi=(dpi, dpi))
    else:
        image.save(path, dpi=(dpi, dpi))


def merged(out_dir, front_name, size):
    # 1-bit results come back as TIFF.
    stem = os.path.splitext(front_name)[0]
    im = Image.open(sorted(glob.glob(os.path.join(out_dir, stem + ".*")))[0])
    return im.width > 1.5 * size[0] or im.height > 1.5 * size[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sheets", type=int, default=6, help="sheets per format (default 6)")
    parser.add_argument("--keep", metavar="DIR", help="keep the batch and its results in DIR")
    parser.add_argument("--formats", help="the formats to make, e.g. grey300,bitonal300 (default: all five)")
    args = parser.parse_args()
    sheets, keep = args.sheets, args.keep
    formats = [("grey", 200), ("grey", 300), ("colour", 200), ("colour", 300), ("bitonal", 300)]
    if args.formats:
        wanted = args.formats.split(",")
        unknown = [w for w in wanted if w not in ["%s%d" % f for f in formats]]
        if unknown:
            parser.error("unknown format %s (grey200, grey300, colour200, colour300, bitonal300)" % ",".join(unknown))
        formats = [f for f in formats if "%s%d" % f in wanted]
    rng = random.Random(27)
    work = keep or tempfile.mkdtemp(prefix="duplex_batch_")
    os.makedirs(work, exist_ok=True)
    table = {}
    for fmt, dpi in formats:
        for i in range(sheets):
            front = text_front(rng, dpi) if i % 3 != 2 else pdf_front(rng, dpi, work)
            for kind in KINDS:
                back, contrast = make_back(rng, kind, front, dpi)
                angle = rng.uniform(-1.0, 1.0)
                name = "%s%d_%02d_%s" % (fmt, dpi, i, kind)
                fpath = os.path.join(work, name + "_f.png")
                bpath = os.path.join(work, name + "_b.png")
                write(on_scanner(rng, front, dpi, angle), fpath, fmt, dpi)
                # A duplex scanner sees the back of the sheet turned the other
                # way; its back scan may be off by up to 0.5 degree, 2 mm
                # across, 0.5 mm along the feed and 1 % in width.
                mm = dpi / 25.4
                write(on_scanner(rng, back, dpi, -angle + rng.uniform(-0.5, 0.5), rng.uniform(-2, 2) * mm,
                                 rng.uniform(-0.5, 0.5) * mm, 1 + rng.uniform(-0.01, 0.01)), bpath, fmt, dpi)
                out = os.path.join(work, name + "_out")
                # An earlier run's results in a kept folder are this script's
                # own; a front the run leaves unchanged is still a result.
                shutil.rmtree(out, ignore_errors=True)
                run = subprocess.run([TOOL, "-q", "--write-unchanged", "-o", out, "--ops", OPS, "--back", bpath, fpath],
                                     capture_output=True, text=True)
                if run.returncode != 0:
                    print("FAILED", name, run.stdout, run.stderr)
                    continue
                dropped = not merged(out, name + "_f.png", Image.open(fpath).size)
                key = (fmt, dpi, kind)
                table.setdefault(key, [0, 0])
                table[key][0 if dropped else 1] += 1
                if (kind in BLANK_KINDS) != dropped and kind != "pagenum":
                    print("miss", name, "contrast %.2f" % contrast if contrast else "", flush=True)
                if not keep:
                    for p in (fpath, bpath):
                        os.remove(p)
                    shutil.rmtree(out)
    print("format dpi kind: dropped kept")
    totals = {}
    for (fmt, dpi, kind), (d, k) in sorted(table.items()):
        print("%-7s %d %-10s %3d %3d" % (fmt, dpi, kind, d, k))
        t = totals.setdefault(kind, [0, 0])
        t[0] += d
        t[1] += k
    for kind, (d, k) in totals.items():
        print("all %-10s dropped %3d kept %3d" % (kind, d, k))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Measures the background bleach on tinted, recycled-looking paper.

Pages of 1700 x 2200 at 200 dpi: paper made from pale versions of
`brick.png` and `grass.png` (python3-skimage) in a cream or grey-green tint,
black text of /usr/share/common-licenses/GPL-3 in DejaVu Sans, and one of
the colour photos `coffee.png`, `astronaut.png` and `chelsea.png` (12 pages).
Runs `pageprep --ops _DoBleach` with the snap to white and colour output
(on three workers, every result written), then counts
  - paper pixels (3 pixels or more away from print and the photo) that are
    at one colour (and at white),
  - print pixels (full ink) and photo pixels that kept their value,
  - photo pixels more than 48 levels (six histogram cells) from the paper
    tint in some channel that kept their value: the bleach tells paper from
    picture by colour alone, so photo pixels of the paper's own colour (the
    cream highlights of the coffee cup, the white suit of the astronaut)
    join the paper's cluster or a cluster absorbed into it.
Exits 1 unless every paper pixel is white and >= 99.5 % of print and photo
pixels are unchanged.

The pages fill the whole image, so the page detection is switched off (there
is no scanner backing for it to find) and the whole image is the page.

usage: bleach_accuracy.py [BUILD_DIR] [WORK_DIR]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage
from skimage import data

JOBS = 3  # pageprep's workers: the share of a machine a check may take
W, H = 1700, 2200
TEXT = open("/usr/share/common-licenses/GPL-3", encoding="utf-8").read().split("\n")


def page(texture, tint, seed, picture_pixels):
    reps = (H // texture.shape[0] + 1, W // texture.shape[1] + 1)
    grain = np.tile(texture.astype(np.float64), reps)[:H, :W]
    grain = (grain - grain.mean()) / (grain.std() + 1e-9)
    paper = np.clip(np.array(tint, np.float64) + 3.0 * grain[..., None], 0, 255)
    ink = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(ink)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24)
    y, line = 140, 40 * seed
    while y < H - 160:
        draw.text((140, y), TEXT[line % len(TEXT)][:90], fill=255, font=font)
        line += 1
        y += 36
    alpha = np.asarray(ink).astype(np.float64)[..., None] / 255.0
    out = paper * (1 - alpha) + 20.0 * alpha
    photo = np.asarray(Image.fromarray(picture_pixels).convert("RGB").resize((600, 400))).astype(np.float64)
    top, left = 1500 + 40 * seed, 900
    out[top:top + 400, left:left + 600] = photo
    picture = np.zeros((H, W), bool)
    picture[top:top + 400, left:left + 600] = True
    content = (np.asarray(ink) > 0) | picture
    paper_mask = ~ndimage.binary_dilation(content, iterations=3)
    keep = (np.asarray(ink) == 255) | picture
    far = np.abs(out - np.array(tint, np.float64)).max(axis=2) > 48
    return np.rint(out).astype(np.uint8), paper_mask, keep, picture, picture & far


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build", metavar="BUILD_DIR", help="the build folder (default build)")
    parser.add_argument("work", nargs="?", metavar="WORK_DIR", help="the pages' folder (default: a new temporary one)")
    args = parser.parse_args()
    build = args.build
    work = args.work or tempfile.mkdtemp(prefix="bleach_accuracy_")
    src, out = os.path.join(work, "pages"), os.path.join(work, "out")
    os.makedirs(src, exist_ok=True)
    cases = []
    for photo_name, photo in (("coffee", data.coffee()), ("astronaut", data.astronaut()), ("chelsea", data.chelsea())):
        for k, (name, texture) in enumerate((("brick", data.brick()), ("grass", data.grass()))):
            for j, tint in enumerate(((246, 238, 218), (226, 232, 214))):
                pixels, paper_mask, keep, picture, far = page(texture, tint, 2 * k + j, photo)
                f = f"{name}_{j}_{photo_name}.png"
                Image.fromarray(pixels, "RGB").save(os.path.join(src, f), dpi=(200, 200))
                cases.append((f, pixels, paper_mask, keep, picture, far))
    ops = ('_LoadSettingsFile_<PropertyName="CSkwDet.PageDetection.Bool" Value="0"> '
           '_LoadSettingsFile_<PropertyName="output_image_color_format" Value="1"> '
           '_LoadSettingsFile_<PropertyName="Color.BackgroundBleach.Snap.To.White.Enable" Value="1"> _DoBleach')
    files = [os.path.join(src, c[0]) for c in cases]
    # The results of an earlier run in the same WORK_DIR are this script's own.
    shutil.rmtree(out, ignore_errors=True)
    # Every page is measured, also one the bleach left unchanged.
    run = subprocess.run([os.path.join(build, "bin", "pageprep"), "-q", "-j", str(JOBS), "--write-unchanged", "-o", out,
                          "--ops", ops] + files)
    if run.returncode != 0:
        raise SystemExit("pageprep failed")
    ok = True
    for f, before, paper_mask, keep, picture, far in cases:
        after = np.asarray(Image.open(os.path.join(out, f)).convert("RGB"))
        paper = after[paper_mask]
        colours, counts = np.unique(paper.reshape(-1, 3), axis=0, return_counts=True)
        top = colours[np.argmax(counts)]
        one = counts.max() / len(paper)
        white = np.all(paper == 255, axis=1).mean()
        same = np.all(after == before, axis=2)
        kept = same[keep].mean()
        print_kept, photo_kept = same[keep & ~picture].mean(), same[picture].mean()
        print(f"{f}: paper at one colour {100 * one:.3f} % ({tuple(int(v) for v in top)}), white "
              f"{100 * white:.3f} %; print and photo unchanged {100 * kept:.3f} % "
              f"(print {100 * print_kept:.3f} %, photo {100 * photo_kept:.3f} %, photo away from the paper "
              f"colour {100 * same[far].mean():.3f} %)")
        ok = ok and white == 1.0 and kept >= 0.995
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

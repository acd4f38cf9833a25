#!/usr/bin/python3
"""Synthetic punched and unpunched pages with known truth for the punch holes.

Pages of text from installed documentation set with DejaVu, A4 and letter,
at 200, 300 and 600 dpi, grey, colour and 1-bit, scanned on a dark backing
(the page fills the image, holes show the backing). Punched pages carry two
or four filing holes of 6 or 8 mm; unpunched pages carry margin marks that
are not holes: solid square logos of 4 to 10 mm, letters, small dots (up to
3 mm) and grey dots. Each page goes through build/bin/pageprep with
_DoHoleFill_; a hole counts as found when no dark pixel of it is left, and
the fill is measured (mean against the paper around it); pixels changed
outside the holes and a margin of 1.5 mm are counted. On unpunched pages
every changed pixel is a false hole.

    /usr/bin/python3 pageprep/cleanup/holes/eval/punched_batch.py [--pages N] [--unpunched N]
Needs python3-pil, python3-numpy and fonts-dejavu-core. Deterministic.
"""

import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
TOOL = os.path.join(ROOT, "build", "bin", "pageprep")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXT = open("/usr/share/common-licenses/GPL-3", encoding="utf-8").read().split()
PAPER, BACKING, INK = 236, 12, 30
SIZES = {"a4": (8.27, 11.69), "letter": (8.5, 11.0)}


def page_of_text(rng, paper, dpi):
    w, h = int(SIZES[paper][0] * dpi), int(SIZES[paper][1] * dpi)
    im = Image.new("L", (w, h), PAPER)
    d = ImageDraw.Draw(im)
    font = ImageFont.truetype(FONT, int(dpi * 10 / 72))
    y, k = int(1.0 * dpi), rng.randrange(0, len(TEXT) - 2000)
    while y < h - int(1.0 * dpi):
        line = ""
        while d.textlength(line + " " + TEXT[k], font=font) < w - 2.2 * dpi:
            line = (line + " " + TEXT[k]).strip()
            k += 1
        d.text((int(1.1 * dpi), y), line, fill=INK, font=font)
        y += int(font.size * 1.4)
    return im, d


def margin_marks(rng, im, d, dpi):
    mm = dpi / 25.4
    w, h = im.size
    font = ImageFont.truetype(FONT, int(dpi * 14 / 72))
    for _ in range(rng.randrange(2, 6)):
        x = rng.uniform(6, 20) * mm
        y = rng.uniform(20, h / mm - 20) * mm
        kind = rng.choice(["square", "letter", "smalldot", "greydot", "logo"])
        if kind == "square":
            s = rng.uniform(4, 10) * mm / 2
            d.rectangle((x - s, y - s, x + s, y + s), fill=INK)
        elif kind == "logo":
            s = rng.uniform(8, 14) * mm / 2
            d.rectangle((x - s / 2, y - s, x + s * 1.5, y + s), fill=INK)
            d.text((x - s / 3, y - s / 2), "TC", fill=PAPER, font=font)
        elif kind == "letter":
            d.text((x, y), rng.choice("ABOQ80@"), fill=INK, font=font)
        elif kind == "smalldot":
            r = rng.uniform(0.5, 1.5) * mm
            d.ellipse((x - r, y - r, x + r, y + r), fill=INK)
        else:
            r = rng.uniform(2.5, 4) * mm
            d.ellipse((x - r, y - r, x + r, y + r), fill=120)


def punch(rng, im, d, dpi):
    mm = dpi / 25.4
    w, h = im.size
    dia = rng.choice([6, 8]) * mm
    four = rng.random() < 0.5
    offsets = [-120, -40, 40, 120] if four else [-40, 40]
    cx = rng.uniform(9, 13) * mm
    holes = []
    for o in offsets:
        cy = h / 2 + o * mm
        d.ellipse((cx - dia / 2, cy - dia / 2, cx + dia / 2, cy + dia / 2), fill=BACKING)
        holes.append((cx, cy, dia))
    return holes


def write(im, path, fmt, dpi):
    if fmt == "colour":
        a = np.asarray(im, dtype=np.float32)
        rgb = np.stack([a, np.clip(a * 0.97, 0, 255), np.clip(a * 0.92, 0, 255)], axis=2).astype(np.uint8)
        Image.fromarray(rgb, "RGB").save(path, dpi=(dpi, dpi))
    elif fmt == "bitonal":
        im.point(lambda v: 255 if v >= 128 else 0).convert("1").save(path, dpi=(dpi, dpi))
    else:
        im.save(path, dpi=(dpi, dpi))


def grey_of(path):
    im = Image.open(path)
    return np.asarray(im.convert("L"), dtype=np.int32)


def run(path, out):
    r = subprocess.run([TOOL, "-o", out, "--ops", "_DoHoleFill_", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(r.stdout + r.stderr)
    name = os.path.splitext(os.path.basename(path))[0]
    files = [f for f in os.listdir(out) if f.startswith(name + ".")]
    return os.path.join(out, files[0])


def main():
    args = sys.argv[1:]
    pages = int(args[args.index("--pages") + 1]) if "--pages" in args else 18
    unpunched = int(args[args.index("--unpunched") + 1]) if "--unpunched" in args else 100
    rng = random.Random(21)
    work = tempfile.mkdtemp(prefix="punched_")
    combos = [(p, dpi, fmt) for p in ("a4", "letter") for dpi in (200, 300, 600) for fmt in ("grey", "colour", "bitonal")]
    found = total = 0
    worst_mean = 0.0
    outside = 0
    for i in range(pages):
        paper, dpi, fmt = combos[i % len(combos)]
        im, d = page_of_text(rng, paper, dpi)
        holes = punch(rng, im, d, dpi)
        path = os.path.join(work, "p%03d.png" % i)
        write(im, path, fmt, dpi)
        before = grey_of(path)
        after = grey_of(run(path, os.path.join(work, "o%03d" % i)))
        changed = before != after
        mm = dpi / 25.4
        yy, xx = np.ogrid[:before.shape[0], :before.shape[1]]
        near = np.zeros(before.shape, bool)
        for cx, cy, dia in holes:
            total += 1
            inside = (xx - cx) ** 2 + (yy - cy) ** 2 <= (dia / 2 - 1) ** 2
            near |= (xx - cx) ** 2 + (yy - cy) ** 2 <= (dia / 2 + 1.5 * mm) ** 2
            ring = ((xx - cx) ** 2 + (yy - cy) ** 2 > (dia / 2 + 0.5 * mm) ** 2) & \
                   ((xx - cx) ** 2 + (yy - cy) ** 2 <= (dia / 2 + 2 * mm) ** 2)
            if (after[inside] < 100).sum() == 0:
                found += 1
                if fmt != "bitonal":
                    worst_mean = max(worst_mean, abs(after[inside].mean() - after[ring].mean()))
            else:
                print("missed", paper, dpi, fmt, "hole at", int(cx), int(cy), flush=True)
        outside += int((changed & ~near).sum())
    false_pages = false_pixels = 0
    for i in range(unpunched):
        paper, dpi, fmt = combos[i % len(combos)]
        im, d = page_of_text(rng, paper, dpi)
        margin_marks(rng, im, d, dpi)
        path = os.path.join(work, "u%03d.png" % i)
        write(im, path, fmt, dpi)
        before = grey_of(path)
        after = grey_of(run(path, os.path.join(work, "v%03d" % i)))
        n = int((before != after).sum())
        if n:
            false_pages += 1
            false_pixels += n
            print("false hole on", path, paper, dpi, fmt, n, "pixels", flush=True)
    print("punched: %d of %d holes found; worst fill mean against the ring %.1f grey levels; "
          "%d pixels changed outside the holes and their margin" % (found, total, worst_mean, outside))
    print("unpunched: %d of %d pages with a false hole (%d pixels)" % (false_pages, unpunched, false_pixels))
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()

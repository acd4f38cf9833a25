#!/usr/bin/python3
"""Synthetic punched and unpunched pages with known truth for the punch holes.

Pages of text from installed documentation set with DejaVu, A4 and letter,
at 200, 300 and 600 dpi, grey, colour and 1-bit, scanned on a dark backing
(the page fills the image, holes show the backing). Punched sets:

  filing    two or four filing holes of 6 or 8 mm
  comb      a column of 20 to 33 square 4 mm holes at 8.47 mm, one of them
            torn open to the page edge
  wire      a column of 20 to 40 round 4 mm holes at 6.35 mm
  tinted    filing holes on tinted paper (grey 200, and cream in colour)
  textured  filing holes on paper with a grain of +-12 grey levels
  band      filing holes, one of them crossed by the edge of a printed band
  brick     filing holes in a pale version of skimage's brick.png
  grass     the same with grass.png

Unpunched pages carry margin marks that are not holes: solid squares and
logos of 4 to 14 mm, letters, small dots (up to 3 mm), grey dots and dark
printed dots of a hole's size where a punch would put its holes.

A 1-bit page is the grey page thresholded at 128, as a scanner in line-art
mode makes it, except that a grey dot is dithered there (a scanner's
halftone of a mid-grey area), not turned into a solid black disc.

Each page goes through build/bin/pageprep with _DoHoleFill_; a hole counts
as found when no dark pixel of it is left, and the fill is measured (mean
against the paper around it); pixels changed outside the holes and a
margin of 1.5 mm are counted. On unpunched pages every changed pixel is a
false hole. The environment variable PUNCHED_BORDER_MM (default 0) adds
that much backing around each page, as a scanner shows it, so that the page
detection finds the paper's edges. With --keep DIR the brick and grass pages (before and after)
are kept there to be looked at.

    /usr/bin/python3 pageprep/cleanup/holes/eval/punched_batch.py [--unpunched N] [--jobs N] [--keep DIR] [--only SET]
Needs python3-pil, python3-numpy, python3-skimage and fonts-dejavu-core.
Deterministic.
"""

import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
TOOL = os.path.join(ROOT, "build", "bin", "pageprep")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXTURES = "/usr/lib/python3/dist-packages/skimage/data"
TEXT = open("/usr/share/common-licenses/GPL-3", encoding="utf-8").read().split()
PAPER, BACKING, INK = 236, 12, 30
SIZES = {"a4": (8.27, 11.69), "letter": (8.5, 11.0)}
BORDER_MM = float(os.environ.get("PUNCHED_BORDER_MM", "0"))
COMBOS = [(p, dpi, fmt) for p in ("a4", "letter") for dpi in (200, 300, 600) for fmt in ("grey", "colour", "bitonal")]


def paper_of(rng, kind, w, h, dpi):
    if kind in ("brick", "grass"):
        tex = np.asarray(Image.open(os.path.join(TEXTURES, kind + ".png")).convert("L"), dtype=np.float32)
        # One texture tile per inch and a half, made pale (200 to 250).
        tile = int(1.5 * dpi)
        tex = np.asarray(Image.fromarray(tex.astype(np.uint8)).resize((tile, tile), Image.BILINEAR), np.float32)
        reps = (h // tile + 1, w // tile + 1)
        big = np.tile(tex, reps)[:h, :w]
        lo, hi = big.min(), big.max()
        return (200 + (big - lo) * 50 / max(hi - lo, 1)).astype(np.uint8)
    if kind == "tinted":
        return np.full((h, w), 200, np.uint8)
    if kind == "textured":
        small = np.random.default_rng(rng.randrange(1 << 30)).normal(0, 1, (h // 4 + 1, w // 4 + 1))
        grain = np.asarray(Image.fromarray(((small + 4) * 32).clip(0, 255).astype(np.uint8)).resize(
            (w, h), Image.BILINEAR), np.float32) / 32 - 4
        return (PAPER - 6 + grain * 6).clip(PAPER - 18, PAPER + 12).astype(np.uint8)
    return np.full((h, w), PAPER, np.uint8)


def page_of_text(rng, paper, dpi, kind="plain"):
    w, h = int(SIZES[paper][0] * dpi), int(SIZES[paper][1] * dpi)
    im = Image.fromarray(paper_of(rng, kind, w, h, dpi), "L")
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


def margin_marks(rng, im, d, dots, dpi):
    """Draws the marks; returns (kind, x, y) of each."""
    mm = dpi / 25.4
    w, h = im.size
    font = ImageFont.truetype(FONT, int(dpi * 14 / 72))
    marks = []
    for _ in range(rng.randrange(2, 6)):
        x = rng.uniform(6, 20) * mm
        y = rng.uniform(20, h / mm - 20) * mm
        kind = rng.choice(["square", "letter", "smalldot", "greydot", "logo", "inkdot"])
        if kind == "inkdot":
            x = rng.uniform(9, 13) * mm
        marks.append((kind, x, y))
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
        elif kind == "inkdot":
            # A printed dot of a filing hole's size where a punch would put it.
            r = rng.uniform(2.5, 4) * mm
            d.ellipse((x - r, y - r, x + r, y + r), fill=INK)
        else:
            r = rng.uniform(2.5, 4) * mm
            d.ellipse((x - r, y - r, x + r, y + r), fill=120)
            dots.ellipse((x - r - 2, y - r - 2, x + r + 2, y + r + 2), fill=255)
    return marks


def filing(rng, d, w, h, mm):
    dia = rng.choice([6, 8]) * mm
    offsets = [-120, -40, 40, 120] if rng.random() < 0.5 else [-40, 40]
    cx = rng.uniform(9, 13) * mm
    holes = []
    for o in offsets:
        cy = h / 2 + o * mm
        d.ellipse((cx - dia / 2, cy - dia / 2, cx + dia / 2, cy + dia / 2), fill=BACKING)
        holes.append(("disc", cx, cy, dia / 2, dia / 2, False))
    return holes


def column(rng, d, w, h, mm, comb):
    pitch = (8.47 if comb else 6.35) * mm
    side = 4 * mm
    most = int((h - 20 * mm) / pitch)
    n = min(rng.randrange(20, 34 if comb else 41), most)
    y0 = (h - (n - 1) * pitch) / 2
    cx = rng.uniform(6.5, 8) * mm
    torn = rng.randrange(2, n - 2) if comb else -1
    holes = []
    for i in range(n):
        cy = y0 + i * pitch
        if comb:
            left = 0 if i == torn else cx - side / 2
            d.rectangle((left, cy - side / 2, cx + side / 2, cy + side / 2), fill=BACKING)
            holes.append(("box", (left + cx + side / 2) / 2, cy, (cx + side / 2 - left) / 2, side / 2, i == torn))
        else:
            d.ellipse((cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2), fill=BACKING)
            holes.append(("disc", cx, cy, side / 2, side / 2, False))
    return holes


def to_format(im, fmt, dots):
    a = np.asarray(im, dtype=np.float32)
    if fmt == "colour":
        return np.stack([a, np.clip(a * 0.97, 0, 255), np.clip(a * 0.92, 0, 255)], axis=2).astype(np.uint8)
    if fmt == "bitonal":
        line_art = np.asarray(im) >= 128
        halftone = np.asarray(im.convert("1"), dtype=bool)
        return np.where(np.asarray(dots) > 0, halftone, line_art)
    return np.asarray(im)


def save(arr, path, fmt, dpi):
    if fmt == "bitonal":
        Image.fromarray(arr.astype(np.uint8) * 255, "L").convert("1", dither=Image.NONE).save(path, dpi=(dpi, dpi))
    else:
        Image.fromarray(arr).save(path, dpi=(dpi, dpi))


def grey_of(path):
    return np.asarray(Image.open(path).convert("L"), dtype=np.uint8)


def run(path, out):
    r = subprocess.run([TOOL, "-o", out, "--ops", "_DoHoleFill_", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(r.stdout + r.stderr)
    name = os.path.splitext(os.path.basename(path))[0]
    files = [f for f in os.listdir(out) if f.startswith(name + ".")]
    return os.path.join(out, files[0])


def distance_masks(shape, hole, mm, grow):
    """Window and mask of the hole's area grown by `grow` pixels."""
    kind, cx, cy, ax, ay, _ = hole
    x0, x1 = max(int(cx - ax - 3 * mm), 0), min(int(cx + ax + 3 * mm) + 1, shape[1])
    y0, y1 = max(int(cy - ay - 3 * mm), 0), min(int(cy + ay + 3 * mm) + 1, shape[0])
    yy, xx = np.ogrid[y0:y1, x0:x1]
    if kind == "disc":
        dist = np.sqrt((xx - cx) ** 2 + (yy - cy) ** 2) - ax
    else:
        dist = np.maximum(np.abs(xx - cx) - ax, np.abs(yy - cy) - ay)
    return (slice(y0, y1), slice(x0, x1)), dist <= grow, dist


def one_page(job):
    kind, i, work, keep = job
    rng = random.Random(2100 + 1000 * hash_of(kind) + i)
    if kind in ("brick", "grass"):
        paper, dpi, fmt = ("a4", 300, ("grey", "colour")[i % 2])
    else:
        paper, dpi, fmt = COMBOS[(i * 5 if kind in ("comb", "wire", "tinted", "textured", "band") else i) % len(COMBOS)]
    im, d = page_of_text(rng, paper, dpi, kind if kind in ("tinted", "textured", "brick", "grass") else "plain")
    dots = Image.new("L", im.size, 0)
    mm = dpi / 25.4
    w, h = im.size
    holes, marks = [], []
    if kind == "unpunched":
        marks = margin_marks(rng, im, d, ImageDraw.Draw(dots), dpi)
    elif kind in ("comb", "wire"):
        holes = column(rng, d, w, h, mm, kind == "comb")
    else:
        if kind == "band":
            # A printed band whose upper edge runs through a hole's centre.
            yb = h / 2 + 40 * mm
            d.rectangle((0, yb, w, yb + 15 * mm), fill=150)
        holes = filing(rng, d, w, h, mm)
    if BORDER_MM:
        # The scan shows the backing around the page as well.
        b = int(BORDER_MM * mm)
        framed = Image.new("L", (w + 2 * b, h + 2 * b), BACKING)
        framed.paste(im, (b, b))
        framed_dots = Image.new("L", framed.size, 0)
        framed_dots.paste(dots, (b, b))
        im, dots = framed, framed_dots
        holes = [(k, cx + b, cy + b, ax, ay, t) for k, cx, cy, ax, ay, t in holes]
        marks = [(k, x + b, y + b) for k, x, y in marks]
    arr = to_format(im, fmt, dots)
    path = os.path.join(work, "%s%03d.png" % (kind, i))
    save(arr, path, fmt, dpi)
    before = grey_of(path)
    out = run(path, os.path.join(work, "%s%03d" % (kind, i)))
    after = grey_of(out)
    if keep and kind in ("brick", "grass"):
        shutil.copy(path, os.path.join(keep, os.path.basename(path)))
        shutil.copy(out, os.path.join(keep, os.path.basename(path).replace(".png", "_filled.png")))
    # Pages of 600 dpi are large: each page's files go once it is measured.
    os.remove(path)
    shutil.rmtree(os.path.dirname(out))
    changed = before != after
    near = np.zeros(before.shape, bool)
    found = total = torn_filled = 0
    means, ring_contrast, missed = [], [], []
    for hole in holes:
        win, grown, dist = distance_masks(before.shape, hole, mm, 1.5 * mm)
        near[win] |= grown
        inside = dist <= -1
        ring = (dist > 0.5 * mm) & (dist <= 2 * mm)
        a = after[win]
        filled = (a[inside] < 100).sum() == 0
        if hole[5]:
            torn_filled += filled
            continue
        total += 1
        if filled:
            found += 1
            if fmt != "bitonal":
                means.append(abs(a[inside].mean() - a[ring].mean()))
                # Contrast of the filled disc's edge: the mean of a thin ring
                # just inside the edge against one just outside it.
                edge_in = (dist > -2 * mm / 3) & (dist <= -1)
                edge_out = (dist > 0.5) & (dist <= 2 * mm / 3)
                ring_contrast.append(abs(a[edge_in].mean() - a[edge_out].mean()))
        else:
            missed.append((int(hole[1]), int(hole[2])))
    outside = int((changed & ~near).sum())
    # Which marks of an unpunched page were taken for holes.
    taken = {}
    for k, x, y in marks:
        y0, x0 = max(int(y - 10 * mm), 0), max(int(x - 10 * mm), 0)
        if changed[y0:int(y + 10 * mm), x0:int(x + 10 * mm)].any():
            taken[k] = taken.get(k, 0) + 1
    return dict(kind=kind, fmt=fmt, dpi=dpi, paper=paper, found=found, total=total, torn=sum(h[5] for h in holes),
                torn_filled=torn_filled, means=means, contrast=ring_contrast, outside=outside, missed=missed,
                false_pixels=int(changed.sum()) if kind == "unpunched" else 0, path=path, taken=taken,
                marks=[m[0] for m in marks])


def hash_of(kind):
    return sum(ord(c) * (k + 1) for k, c in enumerate(kind)) % 97


def main():
    args = sys.argv[1:]
    unpunched = int(args[args.index("--unpunched") + 1]) if "--unpunched" in args else 100
    jobs = int(args[args.index("--jobs") + 1]) if "--jobs" in args else 4
    keep = args[args.index("--keep") + 1] if "--keep" in args else None
    if keep:
        os.makedirs(keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="punched_")
    sets = [("filing", 18), ("comb", 6), ("wire", 6), ("tinted", 6), ("textured", 6), ("band", 6), ("brick", 2),
            ("grass", 2), ("unpunched", unpunched)]
    if "--only" in args:
        sets = [(k, n) for k, n in sets if k == args[args.index("--only") + 1]]
    todo = [(kind, i, work, keep) for kind, n in sets for i in range(n)]
    # A worker that dies (out of memory on a 600 dpi page) fails the run
    # rather than leaving it waiting.
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        results = list(pool.map(one_page, todo))
    shutil.rmtree(work)
    for kind, _ in sets:
        rs = [r for r in results if r["kind"] == kind]
        for r in rs:
            for m in r["missed"]:
                print("missed", kind, r["paper"], r["dpi"], r["fmt"], "hole at", m)
        if kind == "unpunched":
            for fmt in ("grey", "colour", "bitonal"):
                f = [r for r in rs if r["fmt"] == fmt]
                bad = [r for r in f if r["false_pixels"]]
                kinds = {}
                for r in f:
                    for k in r["marks"]:
                        kinds.setdefault(k, [0, 0])[0] += 1
                    for k, n in r["taken"].items():
                        kinds[k][1] += n
                print("unpunched %-7s: %d of %d pages with a false hole (%d pixels); marks taken for holes: %s" %
                      (fmt, len(bad), len(f), sum(r["false_pixels"] for r in bad),
                       ", ".join("%s %d of %d" % (k, v[1], v[0]) for k, v in sorted(kinds.items()))))
            continue
        found, total = sum(r["found"] for r in rs), sum(r["total"] for r in rs)
        means = [m for r in rs for m in r["means"]]
        contrast = [c for r in rs for c in r["contrast"]]
        torn = sum(r["torn"] for r in rs)
        line = "%-9s: %d pages, %d of %d holes found; fill mean against the ring worst %.1f grey levels; " \
               "%d pixels changed outside the holes and their margin" % (
                   kind, len(rs), found, total, max(means) if means else 0.0, sum(r["outside"] for r in rs))
        if contrast:
            line += "; edge contrast mean %.1f, worst %.1f" % (sum(contrast) / len(contrast), max(contrast))
        if torn:
            line += "; torn holes filled %d of %d" % (sum(r["torn_filled"] for r in rs), torn)
        print(line)


if __name__ == "__main__":
    main()

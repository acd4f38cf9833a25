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

Each page goes through build/bin/hole_records (the page pipeline of
pageprep with _DoHoleFill_, which also prints the hole records the detection
stored; the records are decoded here from their stored bytes). A hole counts
as filled when no dark pixel is left inside it (its outermost pixel's width
aside); the dark pixels left anywhere on the hole as drawn are counted
apart. The fill is measured (mean against the paper around it, contrast
across the filled disc's edge), and pixels changed outside the holes and a
margin of 1.5 mm are counted. On unpunched pages every changed pixel is a
false hole, and every record is counted. A result page larger than the page
(the pipeline grows some pages by a few columns) is reported and compared
over the page's own area.

Centres: each true hole is paired with the nearest record of type 1 or 2
whose centre lies within the hole's half size and a millimetre of the true
centre; the error is the distance between the record's centre (cx, cy) and
the true centre, in pixels of the page scaled to 300 dpi (times 300 / dpi:
2 px at 300 dpi are 1.33 px at 200 and 4 px at 600). The true centre is the
centroid of the hole's pixels as drawn: a disc's centre, the box centre of
a square comb hole; for a comb hole torn open to the page edge it is the
centre of the square the punch cut (the column's lattice position), not of
the torn box, and torn holes are reported apart. Records that pair with no
true hole are counted, and the records are counted by kind (round, solid,
from a column).

The environment variable PUNCHED_BORDER_MM (default 0) adds that much
backing around each page, as a scanner shows it, so that the page detection
finds the paper's edges. With --keep DIR the brick and grass pages (before
and after) are kept there to be looked at. --jobs (default 4) is the number
of pages run at once.

    /usr/bin/python3 pageprep/cleanup/holes/eval/punched_batch.py [--unpunched N] [--jobs N] [--keep DIR] [--only SET]
    /usr/bin/python3 pageprep/cleanup/holes/eval/punched_batch.py --help    (this text)
Needs build/bin/hole_records (ninja -C build hole_records), python3-pil,
python3-numpy, python3-skimage and fonts-dejavu-core.
Deterministic.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
TOOL = os.path.join(ROOT, "build", "bin", "hole_records")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXTURES = "/usr/lib/python3/dist-packages/skimage/data"
TEXT = open("/usr/share/common-licenses/GPL-3", encoding="utf-8").read().split()
PAPER, BACKING, INK = 236, 12, 30
SIZES = {"a4": (8.27, 11.69), "letter": (8.5, 11.0)}
BORDER_MM = float(os.environ.get("PUNCHED_BORDER_MM", "0"))
# The label of a torn comb hole's punched square in the truth image.
TORN_SQUARE = 250
# Record fields, in their stored order: 14 little-endian int32, one double.
FIELDS = ("x0", "y0", "x1", "y1", "cx", "cy", "size", "rx", "ry", "confidence", "type", "from_column", "region",
          "margin", "column_slope")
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


def filing(rng, d, lab, w, h, mm):
    dia = rng.choice([6, 8]) * mm
    offsets = [-120, -40, 40, 120] if rng.random() < 0.5 else [-40, 40]
    cx = rng.uniform(9, 13) * mm
    holes = []
    for o in offsets:
        cy = h / 2 + o * mm
        d.ellipse((cx - dia / 2, cy - dia / 2, cx + dia / 2, cy + dia / 2), fill=BACKING)
        lab.ellipse((cx - dia / 2, cy - dia / 2, cx + dia / 2, cy + dia / 2), fill=len(holes) + 1)
        holes.append(("disc", cx, cy, dia / 2, dia / 2, False))
    return holes


def column(rng, d, lab, w, h, mm, comb):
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
            lab.rectangle((left, cy - side / 2, cx + side / 2, cy + side / 2), fill=i + 1)
            if i == torn:
                # The square the punch cut, before the tear: its centre is
                # the torn hole's true centre.
                lab.rectangle((cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2), fill=TORN_SQUARE)
            holes.append(("box", (left + cx + side / 2) / 2, cy, (cx + side / 2 - left) / 2, side / 2, i == torn))
        else:
            d.ellipse((cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2), fill=BACKING)
            lab.ellipse((cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2), fill=i + 1)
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


def decode_record(hex_bytes):
    """One stored record: 64 bytes, 14 little-endian int32 and the double at 56."""
    raw = bytes.fromhex(hex_bytes)
    if len(raw) != 64:
        raise RuntimeError("a hole record of %d bytes" % len(raw))
    return dict(zip(FIELDS, struct.unpack("<14id", raw)))


def run(path, out):
    """Fills the holes of the page; returns the front's stored hole records."""
    r = subprocess.run([TOOL, "--overwrite", "_DoHoleFill_", path, out], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(r.stdout + r.stderr)
    records, count = [], None
    for line in r.stdout.splitlines():
        words = line.split()
        if words[:2] == ["side", "front"]:
            count = int(words[3])
        elif words[:2] == ["record", "front"]:
            records.append(decode_record(words[2]))
    if count is None or count != len(records):
        raise RuntimeError("hole records of %s: count %s, %d stored" % (path, count, len(records)))
    return records


def truth_centre(label, hole, number, mm):
    """Centroid of the hole's pixels as drawn (a disc's or box's centre); for
    a torn hole, of the square the punch cut."""
    win, _, _ = distance_masks(label.shape, hole, mm, 0)
    ys, xs = np.nonzero(label[win] == (TORN_SQUARE if hole[5] else number))
    return xs.mean() + win[1].start, ys.mean() + win[0].start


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
    label = Image.new("L", im.size, 0)
    lab = ImageDraw.Draw(label)
    mm = dpi / 25.4
    w, h = im.size
    holes, marks = [], []
    if kind == "unpunched":
        marks = margin_marks(rng, im, d, ImageDraw.Draw(dots), dpi)
    elif kind in ("comb", "wire"):
        holes = column(rng, d, lab, w, h, mm, kind == "comb")
    else:
        if kind == "band":
            # A printed band whose upper edge runs through a hole's centre.
            yb = h / 2 + 40 * mm
            d.rectangle((0, yb, w, yb + 15 * mm), fill=150)
        holes = filing(rng, d, lab, w, h, mm)
    label = np.asarray(label)
    truth = [truth_centre(label, hole, n + 1, mm) for n, hole in enumerate(holes)]
    if BORDER_MM:
        # The scan shows the backing around the page as well.
        b = int(BORDER_MM * mm)
        truth = [(x + b, y + b) for x, y in truth]
        label = np.pad(label, b)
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
    out = os.path.join(work, "%s%03d_filled.%s" % (kind, i, "tif" if fmt == "bitonal" else "png"))
    records = [r for r in run(path, out) if r["type"] in (1, 2)]
    after = grey_of(out)
    if keep and kind in ("brick", "grass"):
        shutil.copy(path, os.path.join(keep, os.path.basename(path)))
        shutil.copy(out, os.path.join(keep, os.path.basename(path).replace(".png", "_filled.png")))
    # Pages of 600 dpi are large: each page's files go once it is measured.
    os.remove(path)
    os.remove(out)
    # The pipeline may hand back a page grown by a few columns or rows (the
    # skew correction does, on some pages that fill the image); those are
    # reported, and the page is compared over its own area.
    resized = before.shape != after.shape
    if resized:
        if after.shape[0] < before.shape[0] or after.shape[1] < before.shape[1]:
            raise RuntimeError("%s: the result is %s, the page %s" % (path, after.shape, before.shape))
        print("resized %s %s %d %s: the result is %d x %d, the page %d x %d" % (
            kind, paper, dpi, fmt, after.shape[1], after.shape[0], before.shape[1], before.shape[0]), flush=True)
        after = after[:before.shape[0], :before.shape[1]]
    changed = before != after
    near = np.zeros(before.shape, bool)
    found = total = torn_filled = torn_square_filled = 0
    means, ring_contrast, missed, dark_left = [], [], [], []
    for n, (hole, (tx, ty)) in enumerate(zip(holes, truth)):
        win, grown, dist = distance_masks(before.shape, hole, mm, 1.5 * mm)
        near[win] |= grown
        inside = dist <= -1
        ring = (dist > 0.5 * mm) & (dist <= 2 * mm)
        a = after[win]
        filled = (a[inside] < 100).sum() == 0
        if hole[5]:
            torn_filled += filled
            # The square the punch cut, without the tear to the edge.
            swin, _, sdist = distance_masks(before.shape, ("box", tx, ty, hole[4], hole[4], True), mm, 0)
            torn_square_filled += (after[swin][sdist <= -1] < 100).sum() == 0
            continue
        total += 1
        # Dark pixels left anywhere on the hole as drawn, its outermost
        # pixels included (the filled test above leaves a pixel's width).
        dark_left.append(int((a[label[win] == n + 1] < 100).sum()))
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
    centres, torn_centres, off = match_records(holes, truth, records, dpi, mm)
    extra = len(records) - sum(e is not None for e in centres + torn_centres)
    # Which marks of an unpunched page were taken for holes: each record goes
    # to the mark nearest its centre (none within 10 mm: "no mark").
    taken = {}
    for rec in records if kind == "unpunched" else []:
        near_marks = sorted((((x - rec["cx"]) ** 2 + (y - rec["cy"]) ** 2) ** 0.5, k) for k, x, y in marks)
        k = near_marks[0][1] if near_marks and near_marks[0][0] <= 10 * mm else "no mark"
        taken[k] = taken.get(k, 0) + 1
    return dict(kind=kind, fmt=fmt, dpi=dpi, paper=paper, found=found, total=total, torn=sum(h[5] for h in holes),
                dark_left=dark_left, torn_filled=torn_filled, torn_square_filled=torn_square_filled, means=means,
                contrast=ring_contrast, outside=outside, missed=missed,
                false_pixels=int(changed.sum()) if kind == "unpunched" else 0, path=path, taken=taken,
                marks=[m[0] for m in marks], centres=centres, torn_centres=torn_centres, off=off, extra=extra,
                records=len(records), round=sum(r["type"] == 1 for r in records),
                in_column=sum(r["from_column"] != 0 for r in records))


def match_records(holes, truth, records, dpi, mm):
    """Pairs each true hole with the nearest unpaired record whose centre lies
    within the hole's half size (plus a millimetre) of the true centre.
    Returns the centre errors in pixels at 300 dpi of the paired untorn and
    torn holes (None for a hole no record took) and the holes that missed."""
    pairs = []
    for n, (hole, (tx, ty)) in enumerate(zip(holes, truth)):
        reach = max(hole[3], hole[4]) + mm
        for k, r in enumerate(records):
            e = ((r["cx"] - tx) ** 2 + (r["cy"] - ty) ** 2) ** 0.5
            if e <= reach:
                pairs.append((e, n, k))
    pairs.sort()
    hole_of, taken = {}, set()
    for e, n, k in pairs:
        if n not in hole_of and k not in taken:
            hole_of[n] = (e, k)
            taken.add(k)
    centres, torn, off = [], [], []
    for n, hole in enumerate(holes):
        # Pixels at dpi scaled to 300 dpi: an error of e pixels is e * 300 / dpi.
        e300 = hole_of[n][0] * 300.0 / dpi if n in hole_of else None
        (torn if hole[5] else centres).append(e300)
        if e300 is None or e300 > 2:
            r = records[hole_of[n][1]] if n in hole_of else None
            off.append(dict(torn=hole[5], shape=hole[0], truth=(round(truth[n][0], 1), round(truth[n][1], 1)),
                            error=e300, record=r))
    return centres, torn, off


def hash_of(kind):
    return sum(ord(c) * (k + 1) for k, c in enumerate(kind)) % 97


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--unpunched", type=int, default=100, help="unpunched pages (default 100)")
    parser.add_argument("--jobs", type=int, default=4, help="pages made and run at once (default 4)")
    parser.add_argument("--keep", metavar="DIR", help="keep the pages and their results in DIR")
    parser.add_argument("--only", metavar="SET", help="one set alone (filing, comb, wire, tinted, textured, band, "
                        "brick, grass, unpunched)")
    args = parser.parse_args()
    unpunched, jobs, keep = args.unpunched, args.jobs, args.keep
    if jobs < 1:
        parser.error("--jobs needs a count from 1")
    if keep:
        os.makedirs(keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="punched_")
    sets = [("filing", 18), ("comb", 6), ("wire", 6), ("tinted", 6), ("textured", 6), ("band", 6), ("brick", 2),
            ("grass", 2), ("unpunched", unpunched)]
    if args.only:
        if args.only not in [k for k, _ in sets]:
            parser.error("unknown set " + args.only)
        sets = [(k, n) for k, n in sets if k == args.only]
    todo = [(kind, i, work, keep) for kind, n in sets for i in range(n)]
    # A worker that dies (out of memory on a 600 dpi page) fails the run
    # rather than leaving it waiting.
    try:
        with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
            results = list(pool.map(one_page, todo))
    finally:
        # A failed run leaves no pages behind either.
        shutil.rmtree(work, ignore_errors=True)
    all_centres, all_torn = [], []
    for kind, _ in sets:
        rs = [r for r in results if r["kind"] == kind]
        for r in rs:
            for m in r["missed"]:
                print("not filled", kind, r["paper"], r["dpi"], r["fmt"], "hole at", m)
            for o in r["off"]:
                rec = o["record"]
                print("centre %s %s %s %d %s %s hole at (%.1f, %.1f): %s" % (
                    "off" if rec else "missed", kind, r["paper"], r["dpi"], r["fmt"],
                    "torn " + o["shape"] if o["torn"] else o["shape"], o["truth"][0], o["truth"][1],
                    "no record" if rec is None else
                    "error %.2f px at 300 dpi, record centre (%d, %d) box (%d, %d)-(%d, %d) size %d type %d "
                    "confidence %d column %d" % (o["error"], rec["cx"], rec["cy"], rec["x0"], rec["y0"], rec["x1"],
                                                 rec["y1"], rec["size"], rec["type"], rec["confidence"],
                                                 rec["from_column"])))
        if kind == "unpunched":
            for fmt in ("grey", "colour", "bitonal"):
                f = [r for r in rs if r["fmt"] == fmt]
                bad = [r for r in f if r["false_pixels"]]
                kinds = {}
                for r in f:
                    for k in r["marks"]:
                        kinds.setdefault(k, [0, 0])[0] += 1
                    for k, n in r["taken"].items():
                        kinds.setdefault(k, [0, 0])[1] += n
                print("unpunched %-7s: %d of %d pages with a false hole (%d pixels, %d hole records); hole records "
                      "at marks: %s" % (fmt, len(bad), len(f), sum(r["false_pixels"] for r in bad),
                                         sum(r["records"] for r in f),
                                         ", ".join("%s %d (of %d marks)" % (k, v[1], v[0])
                                                   for k, v in sorted(kinds.items()))))
            continue
        found, total = sum(r["found"] for r in rs), sum(r["total"] for r in rs)
        means = [m for r in rs for m in r["means"]]
        contrast = [c for r in rs for c in r["contrast"]]
        torn = sum(r["torn"] for r in rs)
        line = "%-9s: %d pages, %d of %d holes filled; fill mean against the ring worst %.1f grey levels; " \
               "%d pixels changed outside the holes and their margin" % (
                   kind, len(rs), found, total, max(means) if means else 0.0, sum(r["outside"] for r in rs))
        if contrast:
            line += "; edge contrast mean %.1f, worst %.1f" % (sum(contrast) / len(contrast), max(contrast))
        dark = [k for r in rs for k in r["dark_left"] if k]
        line += "; holes with dark pixels left on their edge %d (%d pixels)" % (len(dark), sum(dark))
        if torn:
            line += "; torn holes filled %d of %d (their punched squares %d)" % (
                sum(r["torn_filled"] for r in rs), torn, sum(r["torn_square_filled"] for r in rs))
        print(line)
        centres = [(r["dpi"], e) for r in rs for e in r["centres"]]
        all_centres += centres
        print("%-9s  %s; %d records beside the true holes; records: %d round, %d solid, %d from a column" % (
            "", centre_figures(centres), sum(r["extra"] for r in rs), sum(r["round"] for r in rs),
            sum(r["records"] - r["round"] for r in rs), sum(r["in_column"] for r in rs)))
        for dpi in (200, 300, 600):
            at = [c for c in centres if c[0] == dpi]
            if at and len(at) != len(centres):
                print("%-9s    %d dpi: %s" % ("", dpi, centre_figures(at)))
        torn_centres = [(r["dpi"], e) for r in rs for e in r["torn_centres"]]
        all_torn += torn_centres
        if torn_centres:
            print("%-9s  torn holes (true centre: the punched square's): %s" % ("", centre_figures(torn_centres)))
    if all_centres:
        print("all holes: %s" % centre_figures(all_centres))
    if all_torn:
        print("all holes and the torn ones: %s" % centre_figures(all_centres + all_torn))


def centre_figures(centres):
    """Found holes and centre errors (pixels at 300 dpi) of (dpi, error) pairs."""
    errors = [e for _, e in centres if e is not None]
    within = sum(e <= 2 for e in errors)
    text = "%d of %d holes found by a record (%.1f %%), centres within 2 px at 300 dpi %d (%.1f %%)" % (
        len(errors), len(centres), 100.0 * len(errors) / max(len(centres), 1), within,
        100.0 * within / max(len(centres), 1))
    if errors:
        text += ", centre error mean %.2f, worst %.2f px" % (sum(errors) / len(errors), max(errors))
    return text


if __name__ == "__main__":
    main()

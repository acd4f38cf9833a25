#!/usr/bin/python3
"""Makes scans of the scanner health target and a page with dark wedges.

The health target: a Code 39 barcode of the target's text along each edge
(each reading clockwise round the sheet: top to the right, right edge
downward, bottom to the left, left edge upward), a printed frame rule inside
the top and bottom barcodes, two thick lines at 45 degrees (0.4 inch across
a column, 2.425 inch apart) and plain paper. The barcode elements come from
zint (`zint --dump`, Code 39), drawn with wide elements three narrow ones
wide; every target written is read back with zbarimg, which must find the
text in it, or the script fails.

    make_health_target.py [options] OUTPUT.png
        --dpi N        resolution (default 200)
        --a4           A4 instead of letter
        --landscape    the landscape target (sheet turned, text *ZELKORH10L*)
        --colour       24-bit colour instead of gray
        --blur R       Gaussian blur of radius R pixels
        --noise N      uniform noise of +-N levels
        --skew D       the sheet turned by D degrees
        --slip P       rows from 3 to 8 inches stretched by P percent
        --streak X     a dark column at X (repeatable)
        --ramp N       paper level falling by N levels from left to right
    make_health_target.py --batch FOLDER
        the set of targets of the tests in the README (letter and A4, 150 to
        600 dpi, gray and colour, blur, noise and skew), each checked
    make_health_target.py --wedges OUTPUT.png
        a letter page at 150 dpi on a black scanner backing, turned by 1.5
        degrees (wedges along two edges) with a torn corner

Deterministic: the same files come out on every run. Needs zint and
zbar-tools (Debian packages), python3-numpy and python3-pil.
"""
import math
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

PAPER, INK = 230, 20


def code39_modules(text):
    """The symbol's modules (1 dark) as zint encodes the text."""
    out = subprocess.run(["zint", "-b", "8", "--notext", "--dump", "-d", text], check=True, capture_output=True,
                         text=True).stdout.split("\n")[0].split()
    bits = "".join(format(int(h, 16), "0%db" % (4 * len(h))) for h in out)
    return bits.rstrip("0")


def runs_of(bits):
    """Element widths with zint's two-module wide elements widened to three."""
    runs, start = [], 0
    for i in range(1, len(bits) + 1):
        if i == len(bits) or bits[i] != bits[start]:
            n = i - start
            runs.append(3 if n == 2 else n)
            start = i
    return runs


def draw_barcode(canvas, runs, narrow, height, x, y, direction):
    """Elements along `direction` ('right', 'down', 'left', 'up') from (x, y),
    the bars reaching `height` inward."""
    at = 0
    for k, w in enumerate(runs):
        if k % 2 == 0:
            a, b = at * narrow, (at + w) * narrow
            if direction == "right":
                canvas[y:y + height, x + a:x + b] = INK
            elif direction == "left":
                canvas[y - height:y, x - b:x - a] = INK
            elif direction == "down":
                canvas[y + a:y + b, x - height:x] = INK
            else:
                canvas[y - b:y - a, x:x + height] = INK
        at += w


def health_target(dpi=200, a4=False, landscape=False, colour=False, blur=0.0, noise=0, skew=0.0, slip=0.0,
                  streaks=(), ramp=0, narrow=0):
    r = dpi
    w_in, h_in = (8.27, 11.69) if a4 else (8.5, 11.0)
    W, H = int(w_in * r), int(h_in * r)
    text = "*ZELKORH10L*" if landscape else "*ZELKORH10P*"
    runs = runs_of(code39_modules(text.strip("*")))
    narrow = narrow or max(2, dpi // 50)
    length = sum(runs) * narrow
    margin, bar_h = int(0.3 * r), int(0.3 * r)
    page = np.full((H, W), PAPER, np.uint8)
    draw_barcode(page, runs, narrow, bar_h, (W - length) // 2, margin, "right")
    draw_barcode(page, runs, narrow, bar_h, (W + length) // 2, H - margin, "left")
    draw_barcode(page, runs, narrow, bar_h, W - margin, (H - length) // 2, "down")
    draw_barcode(page, runs, narrow, bar_h, margin, (H + length) // 2, "up")
    t, inset, m = max(2, dpi // 100), margin + bar_h + int(0.1 * r), margin // 2
    if landscape:
        page[m:H - m, inset:inset + t] = INK
        page[m:H - m, W - inset - t:W - inset] = INK
    else:
        page[inset:inset + t, m:W - m] = INK
        page[H - inset - t:H - inset, m:W - m] = INK
    run, gap = int(80 / 200 * r), int(485 / 200 * r)
    x0, x1, y0 = int(1.3 * r), W - int(1.3 * r), int(1.0 * r)
    for offset in (0, run + gap):
        for x in range(x0, x1):
            top = y0 + offset + (x - x0)
            page[top:top + run, x] = INK
    if landscape:
        page = np.ascontiguousarray(np.rot90(page))
    if slip:
        a, b = int(3 * r), int(8 * r)
        band = np.array(Image.fromarray(page[a:b]).resize((page.shape[1], int((b - a) * (1 + slip / 100))),
                                                          Image.NEAREST))
        page = np.concatenate([page[:a], band, page[b:]])[:page.shape[0]]
    image = Image.fromarray(page)
    if skew:
        image = image.rotate(skew, resample=Image.BICUBIC, fillcolor=PAPER)
    if blur:
        image = image.filter(ImageFilter.GaussianBlur(blur))
    page = np.array(image).astype(np.int16)
    page -= (np.arange(page.shape[1]) * ramp // max(1, page.shape[1] - 1)).astype(np.int16)[None, :]
    for x in streaks:
        page[:, x] -= 60
    if noise:
        page += np.random.default_rng(12345).integers(-noise, noise + 1, page.shape, dtype=np.int16)
    page = np.clip(page, 0, 255).astype(np.uint8)
    if colour:
        page = np.stack([np.clip(page.astype(np.int16) + d, 0, 255).astype(np.uint8) for d in (4, 0, -6)], axis=2)
    return page, text


def wedge_page():
    r = 150
    W, H = int(8.5 * r), int(11 * r)
    rng = np.random.default_rng(7)
    canvas = rng.integers(10, 26, (H, W)).astype(np.uint8)
    sheet = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(sheet)
    cx, cy, a = W / 2, H / 2, math.radians(1.5)
    def turned(x, y):
        return (cx + (x - cx) * math.cos(a) - (y - cy) * math.sin(a), cy + (x - cx) * math.sin(a) + (y - cy) * math.cos(a))
    corners = [(0, 0), (W, 0), (W, H - 160), (W - 60, H - 90), (W - 110, H - 40), (W - 170, H), (0, H)]
    draw.polygon([turned(x, y) for x, y in corners], fill=255)
    mask = np.array(sheet) > 0
    page = np.full((H, W), 235, np.uint8)
    for top in range(150, H - 150, 30):
        for x in range(140, W - 140, 70):
            page[top:top + 12, x:x + 50] = 40
    return np.where(mask, page, canvas)


def save(array, path, dpi):
    Image.fromarray(array).save(path, dpi=(dpi, dpi))


def confirm(path, text):
    out = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Scode39.enable", path], capture_output=True,
                         text=True).stdout.split()
    if text.strip("*") not in out:
        sys.exit("zbarimg does not read %s in %s" % (text, path))
    return out.count(text.strip("*"))


def batch(folder):
    os.makedirs(folder, exist_ok=True)
    cases = []
    for a4 in (False, True):
        for dpi in (150, 200, 300, 600):
            cases.append(dict(dpi=dpi, a4=a4))
    cases += [dict(dpi=200, colour=True), dict(dpi=300, a4=True, colour=True), dict(dpi=200, landscape=True),
              dict(dpi=300, blur=1.0), dict(dpi=200, noise=3), dict(dpi=300, skew=1.0), dict(dpi=200, skew=-0.8),
              dict(dpi=300, blur=0.8, noise=3, skew=0.5), dict(dpi=300, narrow=5), dict(dpi=200, slip=1.5),
              dict(dpi=200, streak=[850]), dict(dpi=200, ramp=10)]
    for case in cases:
        streaks = case.pop("streak", [])
        name = "_".join("%s%s" % (k, v) for k, v in case.items() if v is not False) + \
               ("_streak" if streaks else "") + ".png"
        page, text = health_target(streaks=streaks, **case)
        path = os.path.join(folder, name)
        save(page, path, case["dpi"])
        print("%-40s zbarimg reads %d symbol(s)" % (name, confirm(path, text)))


def main(args):
    if args[:1] == ["--batch"] and len(args) == 2:
        return batch(args[1])
    if args[:1] == ["--wedges"] and len(args) == 2:
        return save(wedge_page(), args[1], 150)
    opts, streaks, i = {}, [], 0
    flags = {"--a4": "a4", "--landscape": "landscape", "--colour": "colour"}
    values = {"--dpi": ("dpi", int), "--blur": ("blur", float), "--noise": ("noise", int), "--skew": ("skew", float),
              "--slip": ("slip", float), "--ramp": ("ramp", int)}
    while i < len(args) - 1:
        if args[i] in flags:
            opts[flags[args[i]]] = True
        elif args[i] in values:
            key, kind = values[args[i]]
            opts[key] = kind(args[i + 1])
            i += 1
        elif args[i] == "--streak":
            streaks.append(int(args[i + 1]))
            i += 1
        else:
            sys.exit(__doc__)
        i += 1
    if i != len(args) - 1:
        sys.exit(__doc__)
    page, text = health_target(streaks=streaks, **opts)
    save(page, args[-1], opts.get("dpi", 200))
    confirm(args[-1], text)


if __name__ == "__main__":
    main(sys.argv[1:])

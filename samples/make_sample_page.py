#!/usr/bin/env python3
"""Makes the sample page of the repository: a small synthetic gray scan.

A letter-size sheet at 150 dpi, turned by 1.5 degrees on a darker scanner
background, with lines of word-like blocks, a heading, a signature stroke and
two punch holes that show the background through the sheet. Written as an
8-bit gray PNG with its resolution, using only the standard library, and
deterministic: the same file comes out on every run.

With --back it makes the back side of the same sheet instead: turned the
other way (the scanner sees the sheet mirrored), a short note of a few lines
at the top, the punch holes on the right.

    python3 samples/make_sample_page.py [OUTPUT]           (default samples/sample_page.png)
With --fax it keeps every second row of the page and writes a resolution
of 150 x 75 dpi, as a fax machine's standard mode scans, to show the DPI
correction.

    python3 samples/make_sample_page.py --back [OUTPUT]    (default samples/sample_page_back.png)
    python3 samples/make_sample_page.py --fax OUTPUT

--blank-back makes a back that carries nothing (paper with a faint texture,
a few specks and the punch holes), --bleed-back one that carries only the
front's print shining through the paper, mirrored and at 30 % of its
contrast; the blank-page detection drops both.

    python3 samples/make_sample_page.py --blank-back OUTPUT
    python3 samples/make_sample_page.py --bleed-back OUTPUT
"""

import bisect
import math
import os
import random
import struct
import sys
import zlib

DPI = 150
WIDTH, HEIGHT = 1400, 1760          # scanner window, pixels
PAGE_W, PAGE_H = 1275, 1650         # 8.5 x 11 inches at 150 dpi
ANGLE_DEGREES = 1.5
BACKGROUND, PAPER, INK = 70, 242, 28
LINE_PITCH, WORD_HEIGHT = 30, 13
MARGIN = 150
HOLE_RADIUS = 18


BACK_NOTE_LINES = 6


def word_lines(rng, back=False):
    """Per text line: the sorted (start, end) columns of its words."""
    lines = []
    bottom = MARGIN + 110 + BACK_NOTE_LINES * LINE_PITCH if back else PAGE_H - MARGIN
    for top in range(MARGIN + 110, bottom, LINE_PITCH):
        spans, x = [], MARGIN
        right = PAGE_W - MARGIN - rng.randrange(0, 200)
        while x < right:
            width = rng.randrange(25, 120)
            spans.append((x, min(x + width, right)))
            x += width + rng.randrange(12, 22)
        lines.append((top, spans))
    return lines


def is_ink(u, v, lines, starts, back=False):
    if not back and MARGIN <= v < MARGIN + 36 and MARGIN + 300 <= u < PAGE_W - MARGIN - 300:
        return True  # heading
    if not back and PAGE_H - MARGIN + 20 <= v < PAGE_H - MARGIN + 24 and PAGE_W - 500 <= u < PAGE_W - MARGIN:
        return True  # signature line
    index = bisect.bisect_right(starts, v) - 1
    if index < 0:
        return False
    top, spans = lines[index]
    if v >= top + WORD_HEIGHT:
        return False
    k = bisect.bisect_right(spans, (u, PAGE_W)) - 1
    return k >= 0 and spans[k][0] <= u < spans[k][1]


def in_hole(u, v, back=False):
    hole_u = PAGE_W - 45 if back else 45
    for hole_v in (PAGE_H * 0.25, PAGE_H * 0.75):
        if (u - hole_u) ** 2 + (v - hole_v) ** 2 < HOLE_RADIUS ** 2:
            return True
    return False


SHOW_THROUGH = 0.3


def render(back=False, kind=None):
    """kind: None (the back's own note), "blank" or "bleed" (backs only)."""
    rng = random.Random(20261228 if back else 20261227)
    lines = word_lines(rng, back)
    if kind is not None:
        lines = word_lines(random.Random(20261227)) if kind == "bleed" else []
    starts = [top for top, _ in lines]
    texture = random.Random(20261229)
    faded = int(PAPER - SHOW_THROUGH * (PAPER - INK))
    angle = -ANGLE_DEGREES if back else ANGLE_DEGREES
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    cx, cy = WIDTH / 2.0, HEIGHT / 2.0
    rows = []
    for y in range(HEIGHT):
        row = bytearray(WIDTH)
        for x in range(WIDTH):
            # Window pixel -> sheet coordinates (the sheet is turned about the centre).
            dx, dy = x - cx, y - cy
            u = c * dx + s * dy + PAGE_W / 2.0
            v = -s * dx + c * dy + PAGE_H / 2.0
            if 0 <= u < PAGE_W and 0 <= v < PAGE_H and not in_hole(u, v, back):
                if kind is None:
                    row[x] = INK if is_ink(int(u), int(v), lines, starts, back) else PAPER
                elif kind == "bleed" and is_ink(PAGE_W - 1 - int(u), int(v), lines, starts):
                    row[x] = faded  # the front seen through the sheet, mirrored
                else:
                    speck = texture.random() < 0.00005
                    row[x] = INK if speck else PAPER - 3 + texture.randrange(0, 7)
            else:
                row[x] = BACKGROUND
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def threshold_rows(rows):
    """1-bit rows (most significant bit leftmost, 1 white) of the gray rows."""
    packed = []
    for row in rows:
        bits = bytearray((len(row) + 7) // 8)
        for x, v in enumerate(row):
            if v >= 128:
                bits[x >> 3] |= 0x80 >> (x & 7)
        packed.append(bytes(bits))
    return packed


def write_png(path, rows, y_dpi=DPI, depth=8):
    x_per_metre = int(DPI * 39.37 + 0.5)
    y_per_metre = int(y_dpi * 39.37 + 0.5)
    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, len(rows), depth, 0, 0, 0, 0))
    data += png_chunk(b"pHYs", struct.pack(">IIB", x_per_metre, y_per_metre, 1))
    data += png_chunk(b"IDAT", zlib.compress(raw, 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def main():
    args = sys.argv[1:]
    back = "--back" in args
    fax = "--fax" in args
    bitonal = "--bitonal" in args
    kind = "blank" if "--blank-back" in args else ("bleed" if "--bleed-back" in args else None)
    back = back or kind is not None
    args = [a for a in args if a not in ("--back", "--fax", "--bitonal", "--blank-back", "--bleed-back")]
    name = "sample_page_back.png" if back else "sample_page.png"
    if bitonal:
        name = name.replace(".png", "_bitonal.png")
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    path = args[0] if args else default
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    rows = render(back, kind)
    if bitonal:
        write_png(path, threshold_rows(rows), DPI, 1)
    elif fax:
        write_png(path, rows[::2], DPI // 2)
    else:
        write_png(path, rows)
    print(path)


if __name__ == "__main__":
    main()

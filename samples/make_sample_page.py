#!/usr/bin/env python3
"""Makes the sample page of the repository: a small synthetic gray scan.

A letter-size sheet at 150 dpi, turned by 1.5 degrees on a darker scanner
background, with lines of word-like blocks, a heading, a signature stroke and
two punch holes that show the background through the sheet. Written as an
8-bit gray PNG with its resolution, using only the standard library, and
deterministic: the same file comes out on every run.

    python3 samples/make_sample_page.py [OUTPUT]    (default samples/sample_page.png)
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


def word_lines(rng):
    """Per text line: the sorted (start, end) columns of its words."""
    lines = []
    for top in range(MARGIN + 110, PAGE_H - MARGIN, LINE_PITCH):
        spans, x = [], MARGIN
        right = PAGE_W - MARGIN - rng.randrange(0, 200)
        while x < right:
            width = rng.randrange(25, 120)
            spans.append((x, min(x + width, right)))
            x += width + rng.randrange(12, 22)
        lines.append((top, spans))
    return lines


def is_ink(u, v, lines, starts):
    if MARGIN <= v < MARGIN + 36 and MARGIN + 300 <= u < PAGE_W - MARGIN - 300:
        return True  # heading
    if PAGE_H - MARGIN + 20 <= v < PAGE_H - MARGIN + 24 and PAGE_W - 500 <= u < PAGE_W - MARGIN:
        return True  # signature line
    index = bisect.bisect_right(starts, v) - 1
    if index < 0:
        return False
    top, spans = lines[index]
    if v >= top + WORD_HEIGHT:
        return False
    k = bisect.bisect_right(spans, (u, PAGE_W)) - 1
    return k >= 0 and spans[k][0] <= u < spans[k][1]


def in_hole(u, v):
    for hole_v in (PAGE_H * 0.25, PAGE_H * 0.75):
        if (u - 45) ** 2 + (v - hole_v) ** 2 < HOLE_RADIUS ** 2:
            return True
    return False


def render():
    rng = random.Random(20261227)
    lines = word_lines(rng)
    starts = [top for top, _ in lines]
    c, s = math.cos(math.radians(ANGLE_DEGREES)), math.sin(math.radians(ANGLE_DEGREES))
    cx, cy = WIDTH / 2.0, HEIGHT / 2.0
    rows = []
    for y in range(HEIGHT):
        row = bytearray(WIDTH)
        for x in range(WIDTH):
            # Window pixel -> sheet coordinates (the sheet is turned about the centre).
            dx, dy = x - cx, y - cy
            u = c * dx + s * dy + PAGE_W / 2.0
            v = -s * dx + c * dy + PAGE_H / 2.0
            if 0 <= u < PAGE_W and 0 <= v < PAGE_H and not in_hole(u, v):
                row[x] = INK if is_ink(int(u), int(v), lines, starts) else PAPER
            else:
                row[x] = BACKGROUND
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, rows):
    pixels_per_metre = int(DPI * 39.37 + 0.5)
    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 0, 0, 0, 0))
    data += png_chunk(b"pHYs", struct.pack(">IIB", pixels_per_metre, pixels_per_metre, 1))
    data += png_chunk(b"IDAT", zlib.compress(raw, 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample_page.png")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    write_png(path, render())
    print(path)


if __name__ == "__main__":
    main()

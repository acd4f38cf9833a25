#!/usr/bin/python3
"""Runs the whole hand-print detector on generated pages of single fonts.

    evaluate_pages.py <HandPrintSense library> [--quick]

Every page holds one face only, so the detector's hand-print percentage is
the share of the page's classified ink that it calls hand print: on machine
print it should stay near 0, on hand print near 100. Pages are set from the
GNU GPL text of base-files (real words, capitals, digits and punctuation) at
12, 18, 24 and 36 pt, rendered at 200 and 300 dpi with the training's skew
and noise (training.finish), and go through the library's exported call
exactly as a host sends them. The families listed in training.MACHINE_HELD
and training.HAND_HELD were never seen by the training; the trained ones are
measured too, to show what the held-out figures should be compared with.
Prints one line per face and one per family (worst page, mean over all
pages, mean per size), and a summary of the targets: at most 3 % hand print
on any held-out machine family, at least 99 % on the handwriting fonts, each
over all of a family's pages and page by page.
"""
import ctypes
import random
import sys
import time
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import training

TEXT = Path("/usr/share/common-licenses/GPL-3")
POINTS = (12, 18, 24, 36)
RESOLUTIONS = (200, 300)
MACHINE_LIMIT, HAND_FLOOR = 3, 99


class ImageRecord(ctypes.Structure):
    _fields_ = [("pixels", ctypes.c_void_p), ("rows", ctypes.POINTER(ctypes.c_void_p)),
                ("width", ctypes.c_int32), ("height", ctypes.c_int32), ("bytes_per_row", ctypes.c_int32),
                ("samples_per_pixel", ctypes.c_int32), ("bits_per_pixel", ctypes.c_int32),
                ("x_dpi", ctypes.c_int32), ("y_dpi", ctypes.c_int32), ("reserved", ctypes.c_uint32)]


class Detector:
    def __init__(self, library):
        self.lib = ctypes.CDLL(str(library))
        self.lib.Hand_Print_Sense.argtypes = [ImageRecord, ctypes.c_int32, ctypes.POINTER(ctypes.c_int32),
                                              ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                              ctypes.c_void_p, ctypes.c_void_p]
        if self.lib.Hand_Print_Sense_Init(b"") != 0:
            sys.exit("Hand_Print_Sense_Init failed")

    def percent(self, ink, dpi):
        """Hand-print percentage of a page (ink: boolean array, True = black)."""
        h, w = ink.shape
        bpr = ((w + 7) // 8 + 3) // 4 * 4
        packed = np.full((h, bpr), 0xFF, np.uint8)
        packed[:, :(w + 7) // 8] = ~np.packbits(ink, axis=1)  # set bit = white
        buf = ctypes.create_string_buffer(packed.tobytes(), h * bpr)
        base = ctypes.addressof(buf)
        rows = (ctypes.c_void_p * h)(*[base + y * bpr for y in range(h)])
        record = ImageRecord(base, rows, w, h, bpr, 1, 1, dpi, dpi, 0)
        out = ctypes.c_int32(-1)
        if self.lib.Hand_Print_Sense(record, 1, ctypes.byref(out), None, None, None, None, None) != 0:
            sys.exit("Hand_Print_Sense failed")
        return out.value

    def close(self):
        self.lib.Hand_Print_Sense_Shutdown()


def text_lines():
    words = TEXT.read_text().split()
    return words


def page(font_path, points, dpi, words, start, rng):
    """Half an A4 sheet of running text from words[start:], one face."""
    size = int(round(points * dpi / 72))
    font = ImageFont.truetype(str(font_path), size)
    width, height = int(8.27 * dpi), int(5.85 * dpi)
    img = Image.new("L", (width, height), 255)
    d = ImageDraw.Draw(img)
    margin = dpi // 2
    y, k = margin // 2, start
    while y < height - 2 * size:
        line = []
        while k < len(words) and d.textlength(" ".join(line + [words[k]]), font=font) < width - 2 * margin:
            line.append(words[k])
            k += 1
        if not line:
            line, k = [words[k % len(words)]], k + 1
        d.text((margin, y), " ".join(line), font=font, fill=0)
        y += int(size * 1.4)
        k %= len(words)
    return training.finish(img, rng)


def measure(detector, faces, words, quick, rng):
    """Per face: the list of (points, dpi, percent)."""
    out = {}
    for face in faces:
        results = []
        for dpi in RESOLUTIONS[-1:] if quick else RESOLUTIONS:
            for points in POINTS:
                start = rng.randrange(len(words))
                results.append((points, dpi, detector.percent(page(training.FONTS / face, points, dpi, words, start,
                                                                   rng), dpi)))
        out[face] = results
    return out


def family(face):
    return training.family_of(face)


def row(name, face, held, results, machine):
    ps = [p for (_, _, p) in results]
    by_size = ["%.1f" % np.mean([p for (pt, _, p) in results if pt == points]) for points in POINTS]
    worst = max(ps) if machine else min(ps)
    return "| %s | %s | %s | %d | %.1f | %s | %d |" % (name, face, "yes" if held else "", worst, np.mean(ps),
                                                    " | ".join(by_size), len(ps))


def report(title, results, held, machine):
    """Markdown table lines, and per family (held-out or hand) its worst page."""
    sizes = " | ".join("%d pt" % p for p in POINTS)
    lines = ["## " + title, "",
             "| family | face | held out | worst page | mean | %s | pages |" % sizes,
             "|" + "---|" * (6 + len(POINTS))]
    by_family = {}
    for face, rs in results.items():
        by_family.setdefault(family(face), []).append((face, rs))
    verdicts = []
    for fam, faces in sorted(by_family.items()):
        is_held = any(f in held for f, _ in faces)
        for face, rs in faces:
            lines.append(row(fam, Path(face).stem, face in held, rs, machine))
        everything = [r for _, rs in faces for r in rs]
        lines.append(row("**%s**" % fam, "all faces", is_held, everything, machine))
        ps = [p for (_, _, p) in everything]
        if is_held or not machine:
            verdicts.append((fam, max(ps) if machine else min(ps), np.mean(ps)))
    return lines, verdicts


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit("usage: evaluate_pages.py <HandPrintSense library> [--quick]")
    quick = "--quick" in args
    started = time.time()
    detector = Detector(Path(args[0]))
    words = text_lines()
    rng = random.Random(2630)
    machine = measure(detector, training.MACHINE_HELD + ([] if quick else training.MACHINE_TRAIN), words, quick, rng)
    hand = measure(detector, training.HAND_HELD + training.HAND_TRAIN, words, quick, rng)
    detector.close()
    m_lines, m_verdicts = report("Machine print: hand-print percentage per page (lower is better)", machine,
                                 training.MACHINE_HELD, True)
    h_lines, h_verdicts = report("Hand print: hand-print percentage per page (higher is better)", hand,
                                 training.HAND_HELD, False)
    print("\n".join(m_lines + [""] + h_lines))
    print("\nheld-out machine families above %d %% over all their pages: %s" % (
        MACHINE_LIMIT, [(f, round(m, 1)) for f, _, m in m_verdicts if m > MACHINE_LIMIT] or "none"))
    print("held-out machine families with a page above %d %% (worst page): %s" % (
        MACHINE_LIMIT, [(f, w) for f, w, _ in m_verdicts if w > MACHINE_LIMIT] or "none"))
    print("handwriting fonts below %d %% over all their pages: %s" % (
        HAND_FLOOR, [(f, round(m, 1)) for f, _, m in h_verdicts if m < HAND_FLOOR] or "none"))
    print("handwriting fonts with a page below %d %% (worst page): %s" % (
        HAND_FLOOR, [(f, w) for f, w, _ in h_verdicts if w < HAND_FLOOR] or "none"))
    print("pages at %s dpi, %s pt; %.0f s" % ("/".join(map(str, RESOLUTIONS[-1:] if quick else RESOLUTIONS)),
                                              "/".join(map(str, POINTS)), time.time() - started))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""How much of a real form's ruling the forms preprocessing removes.

Renders the first page of a PDF form with `pdftoppm -r 300 -mono`, cleans it
with the blank-form road (autoforms_clean, the page being its own blank
form), and counts the line pixels that an OpenCV opening with 51 x 1 and
1 x 51 bricks finds on the page, and the share of them the cleaning removed.
The rules of cups-filters' form_english.pdf are drawn as a fine dot pattern
that the 300 dpi rendering keeps, so the opening runs on the page closed
with 1 x 5 and 5 x 1 bricks first (the pattern's period), counting only
pixels that carry ink.

Needs poppler-utils and python3-opencv, python3-numpy, python3-pil.

  /usr/bin/python3 measure_real_form.py build/bin/autoforms_clean \\
      /usr/share/cups/data/form_english.pdf
"""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy
from PIL import Image


def main():
    cleaner, pdf = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-r", "300", "-mono", "-f", "1", "-l", "1", pdf,
                        os.path.join(folder, "page")], check=True)
        page = Image.open(os.path.join(folder, "page-1.pbm"))
        source = os.path.join(folder, "page.tif")
        page.save(source, compression="group4", dpi=(300, 300))
        cleaned_path = os.path.join(folder, "cleaned.tif")
        subprocess.run([cleaner, source, cleaned_path], check=True)
        ink = (numpy.array(page.convert("1")) == 0).astype(numpy.uint8)
        cleaned = (numpy.array(Image.open(cleaned_path).convert("1")) == 0)
    closed_h = cv2.morphologyEx(ink, cv2.MORPH_CLOSE, numpy.ones((1, 5), numpy.uint8))
    closed_v = cv2.morphologyEx(ink, cv2.MORPH_CLOSE, numpy.ones((5, 1), numpy.uint8))
    lines = (cv2.morphologyEx(closed_h, cv2.MORPH_OPEN, numpy.ones((1, 51), numpy.uint8)) |
             cv2.morphologyEx(closed_v, cv2.MORPH_OPEN, numpy.ones((51, 1), numpy.uint8))).astype(bool)
    lines &= ink.astype(bool)
    other = ink.astype(bool) & ~lines
    print("line pixels %d, removed %.2f %%" % (lines.sum(), 100.0 * (lines & ~cleaned).sum() / lines.sum()))
    print("other ink %d, kept %.2f %%" % (other.sum(), 100.0 * (other & cleaned).sum() / other.sum()))


if __name__ == "__main__":
    main()

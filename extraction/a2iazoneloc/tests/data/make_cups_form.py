#!/usr/bin/python3
"""Makes the real-world pages of the A2iA zone locator's tests.

The reference page is the English job-information form that cups-filters
ships (form_english.pdf), rendered by pdftoppm at 300 dpi in black and white.
The filled page is the same form shifted by a known number of pixels, with
three fields written in a handwriting font (fonts-dkg-handwriting): what a
scanned, filled-in copy of the form looks like to the locator. Both are
written as CCITT G4 TIFFs at 300 dpi. pdftoppm dithers the form's grey
title differently from run to run, so the committed pages are the fixture;
the rest of every page is the same on each run.

The zones below are in millimetres on the reference page, as a user would
draw them right of each field's label; the test reads the same table, so
keep the two in step.

    /usr/bin/python3 extraction/a2iazoneloc/tests/data/make_cups_form.py [FOLDER]

Needs cups-filters, poppler-utils, fonts-dkg-handwriting and python3-pil.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

FORM = "/usr/share/cups/data/form_english.pdf"
FONT = "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf"
DPI = 300
# The shift of the filled copy against the reference, in pixels (right, down).
SHIFT = (47, -31)
# name, left, top, width, height (millimetres on the reference), text
FIELDS = [
    ("TaskName", 61.0, 58.5, 125.0, 10.0, "Quarterly report"),
    ("User", 61.0, 71.0, 125.0, 10.0, "mfischer"),
    ("PrinterName", 64.0, 83.5, 122.0, 10.0, "Lobby LaserJet"),
]


def px(mm):
    return int(round(mm * DPI / 25.4))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["pdftoppm", "-r", str(DPI), "-mono", FORM, os.path.join(work, "form")], check=True)
        reference = Image.open(os.path.join(work, "form-1.pbm")).convert("1")
    reference.save(os.path.join(folder, "cups_form_reference.tif"), compression="group4", dpi=(DPI, DPI))

    filled = Image.new("1", reference.size, 1)
    filled.paste(reference, SHIFT)
    draw = ImageDraw.Draw(filled)
    font = ImageFont.truetype(FONT, 64)
    for _, left, top, _, height, text in FIELDS:
        x = px(left) + SHIFT[0] + px(4)
        y = px(top) + SHIFT[1] + px(height) // 2
        draw.text((x, y), text, font=font, fill=0, anchor="lm")
    filled.save(os.path.join(folder, "cups_form_filled.tif"), compression="group4", dpi=(DPI, DPI))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Synthetic forms with a known truth, for measuring the forms preprocessing.

Each form is drawn at 300 dpi in two layers: what the form prints (ruled
lines of several widths, simple boxes, combs, check boxes, underlines and
label words in Liberation Sans) and what a person fills in (hand writing in
the DkgHandwriting font: words in boxes and on underlines, digits in comb
cells, crosses in check boxes, strokes that cross lines). The files of a
form, in the output folder:

  NAME_blank.tif    the form alone (G4 TIFF), which the field detection reads
  NAME_filled.tif   form and filling together (G4 TIFF), what gets cleaned
  NAME_fill.tif     the filling alone (G4 TIFF), the truth of what must stay
  NAME_labels.txt   one label word a line: left top width height, as a
                    recogniser would report them on the blank form

Everything is seeded, so a rerun writes the same files. Needs the Debian
packages python3-pil, python3-numpy, fonts-liberation2 and fonts-dkg-handwriting.

  /usr/bin/python3 make_forms.py OUTPUT_FOLDER [COUNT]
"""
import os
import random
import sys

import numpy

from PIL import Image, ImageDraw, ImageFont

DPI = 300
WIDTH, HEIGHT = 1240, 1754  # A5 at 300 dpi
LABEL_FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
HAND_FONTS = ["/usr/share/fonts/truetype/fifthhorseman/dkg.ttf",
              "/usr/share/fonts/truetype/fifthhorseman/dkgBI.ttf"]
LABELS = ["Name:", "Street:", "City:", "Date", "Signature", "Account", "Amount", "Phone",
          "Member", "Code", "Yes", "No", "Reference:", "Total"]
WORDS = ["Miller", "Jonas", "Berlin", "Garden", "Lake", "Harbour", "Weber", "Maple", "Oak",
         "Walker", "Kiel", "Bremen", "Rivers", "Stone", "Hill"]


def mm(value):
    return int(round(value * DPI / 25.4))


class Form:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.form = Image.new("1", (WIDTH, HEIGHT), 1)
        self.fill = Image.new("1", (WIDTH, HEIGHT), 1)
        self.fdraw = ImageDraw.Draw(self.form)
        self.hdraw = ImageDraw.Draw(self.fill)
        self.labels = []
        self.label_font = ImageFont.truetype(LABEL_FONT, self.rng.choice([30, 34, 38]))
        self.hand_font = ImageFont.truetype(self.rng.choice(HAND_FONTS), self.rng.choice([44, 50, 56]))
        self.digit_font = ImageFont.truetype(self.rng.choice(HAND_FONTS), 52)

    def line(self, x0, y0, x1, y1, width):
        self.fdraw.rectangle([x0, y0, x1 + (width - 1 if x0 == x1 else 0), y1 + (width - 1 if y0 == y1 else 0)], fill=0)

    def frame(self, x0, y0, x1, y1, width):
        self.line(x0, y0, x1, y0, width)
        self.line(x0, y1 - width + 1, x1, y1 - width + 1, width)
        self.line(x0, y0, x0, y1, width)
        self.line(x1 - width + 1, y0, x1 - width + 1, y1, width)

    def label(self, x, y):
        text = self.rng.choice(LABELS)
        self.fdraw.text((x, y), text, font=self.label_font, fill=0)
        left, top, right, bottom = self.fdraw.textbbox((x, y), text, font=self.label_font)
        self.labels.append((left - 2, top - 2, right - left + 4, bottom - top + 4))
        return right

    def hand(self, x, y, text, font=None):
        self.hdraw.text((x, y), text, font=font or self.hand_font, fill=0)

    def stroke(self, x0, y0, x1, y1, width=4):
        self.hdraw.line([x0, y0, x1, y1], fill=0, width=width)

    def draw(self):
        rng = self.rng
        y = mm(12)
        # A title rule across the page.
        self.line(mm(10), y, WIDTH - mm(10), y, rng.choice([3, 5]))
        y += mm(10)
        while y < HEIGHT - mm(30):
            kind = rng.choice(["box", "underline", "comb", "checks", "rules"])
            x = mm(10)
            if kind == "box":
                right = self.label(x, y + mm(2))
                x0, x1 = right + mm(4), min(WIDTH - mm(10), right + mm(rng.randint(60, 90)))
                w = rng.choice([2, 3, 4])
                self.frame(x0, y, x1, y + mm(9), w)
                self.hand(x0 + mm(3), y + mm(1), rng.choice(WORDS) + " " + rng.choice(WORDS))
                y += mm(16)
            elif kind == "underline":
                right = self.label(x, y + mm(2))
                x0, x1 = right + mm(4), min(WIDTH - mm(10), right + mm(rng.randint(50, 90)))
                self.line(x0, y + mm(8), x1, y + mm(8), rng.choice([2, 3]))
                # Writing resting on the line, its descenders through it.
                self.hand(x0 + mm(4), y + mm(1.5), rng.choice(WORDS) + "y")
                y += mm(15)
            elif kind == "comb":
                right = self.label(x, y + mm(2))
                cells = rng.randint(5, 10)
                cell = mm(rng.choice([6, 7]))
                x0 = right + mm(4)
                w = rng.choice([2, 3])
                bottom = y + mm(9)
                self.line(x0, bottom, x0 + cells * cell, bottom, w)
                for i in range(cells + 1):
                    self.line(x0 + i * cell, bottom - mm(3), x0 + i * cell, bottom, w)
                for i in range(cells):
                    self.hand(x0 + i * cell + mm(1.2), y + mm(0.5), str(rng.randint(0, 9)), self.digit_font)
                y += mm(15)
            elif kind == "checks":
                for _ in range(rng.randint(2, 4)):
                    size = mm(rng.choice([4, 5]))
                    self.frame(x, y, x + size, y + size, rng.choice([2, 3]))
                    if rng.random() < 0.6:
                        self.stroke(x + 8, y + 8, x + size - 8, y + size - 8)
                        self.stroke(x + size - 8, y + 8, x + 8, y + size - 8)
                    x = self.label(x + size + mm(2), y) + mm(8)
                    if x > WIDTH - mm(40):
                        break
                y += mm(12)
            else:
                width = rng.choice([2, 3, 5])
                self.line(mm(10), y + mm(2), WIDTH - mm(10), y + mm(2), width)
                # A note that strikes through the rule.
                xs = rng.randint(mm(20), WIDTH - mm(60))
                self.stroke(xs, y - mm(3), xs + mm(20), y + mm(6))
                y += mm(10)
        # A frame around everything and a vertical rule at the side.
        self.frame(mm(5), mm(5), WIDTH - mm(5), HEIGHT - mm(5), rng.choice([2, 3]))

    def save(self, folder, name):
        ink = (numpy.array(self.form) == 0) | (numpy.array(self.fill) == 0)
        filled = Image.fromarray(~ink)
        for suffix, image in (("blank", self.form), ("filled", filled), ("fill", self.fill)):
            image.save(os.path.join(folder, "%s_%s.tif" % (name, suffix)), compression="group4", dpi=(DPI, DPI))
        with open(os.path.join(folder, name + "_labels.txt"), "w") as out:
            for box in self.labels:
                out.write("%d %d %d %d\n" % box)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    os.makedirs(folder, exist_ok=True)
    for index in range(count):
        form = Form(1000 + index)
        form.draw()
        form.save(folder, "form%02d" % index)


if __name__ == "__main__":
    main()

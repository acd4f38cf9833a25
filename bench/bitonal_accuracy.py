#!/usr/bin/python3
"""Accuracy of the bitonal conversion on pages with known truth.

Renders licence texts of base-files (/usr/share/common-licenses) with the
DejaVu and Liberation fonts at 200 and 300 dpi, degrades them (paper with a
brightness gradient, noise, blur; grey and colour with tinted ink and
paper), and runs build/bench/PagePrepBitonalAccuracy on each page: our
conversion with the default settings and with automatic contrast and
brightness, beside OpenCV's Otsu and Leptonica's Sauvola. Then renders pages
of the texlive-latex-base-doc PDFs with pdftoppm, degrades them the same way
and compares tesseract's character accuracy on our output and on Sauvola's.

    /usr/bin/python3 bench/bitonal_accuracy.py [BUILD_DIR] [WORK_DIR] [rendered|pdf]

The last argument runs one of the two parts only.

Needs python3-pil, python3-numpy, fonts-dejavu-core, fonts-liberation2,
poppler-utils, tesseract-ocr-eng and texlive-latex-base-doc. Deterministic:
every random draw comes from a seeded generator.
"""
import argparse
import difflib
import glob
import os
import subprocess

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

# Set from the command line in main.
WORK = "/tmp/bitonal_accuracy"
PARTS = ["rendered", "pdf"]
TOOL = os.path.join("build", "bench", "PagePrepBitonalAccuracy")
FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
]
TEXTS = ["GPL-3", "Apache-2.0", "MPL-2.0", "LGPL-2.1"]
AUTO = ["intelligent_contrast_enabled=1", "intelligent_brightness_enabled=1"]


def render(text, font_path, dpi, points=11):
    """Ink coverage (0 paper .. 1 ink) of a page of text, and the text."""
    width, height = int(6.5 * dpi), int(8.0 * dpi)
    font = ImageFont.truetype(font_path, int(points * dpi / 72))
    canvas = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(canvas)
    margin = int(0.4 * dpi)
    y = margin
    line_height = int(points * dpi / 72 * 1.35)
    kept = []
    for line in text.splitlines():
        if y + line_height > height - margin:
            break
        draw.text((margin, y), line, fill=255, font=font)
        kept.append(line)
        y += line_height
    return np.asarray(canvas, dtype=np.float64) / 255.0, "\n".join(kept)


def degrade(coverage, seed, colour, corner_half):
    """Paper with a brightness gradient (to half its brightness in one corner
    when corner_half), noise and blur; tinted ink and paper in colour."""
    rng = np.random.default_rng(seed)
    h, w = coverage.shape
    yy, xx = np.mgrid[0:h, 0:w]
    reach = (xx / w + yy / h) / 2.0
    paper = 235.0 * (1.0 - (0.5 if corner_half else 0.18) * reach)
    if colour:
        ink_rgb = np.array([35.0, 45.0, 120.0])
        paper_tint = np.array([1.0, 0.96, 0.86])
        planes = []
        for c in range(3):
            p = paper * paper_tint[c]
            planes.append(p * (1 - coverage) + ink_rgb[c] * coverage)
        img = np.stack(planes, axis=2)
    else:
        img = paper * (1 - coverage) + 40.0 * coverage
    img = np.clip(img + rng.normal(0, 9, img.shape), 0, 255).astype(np.uint8)
    pil = Image.fromarray(img, "RGB" if colour else "L").filter(ImageFilter.GaussianBlur(0.8))
    return pil


def run_tool(page_path, truth_path, prefix, settings):
    out = subprocess.run([TOOL, page_path, truth_path, prefix] + settings, capture_output=True, text=True, check=True)
    parts = out.stdout.split()
    return {parts[i]: float(parts[i + 1]) for i in range(0, len(parts), 2)} if parts else {}


def rendered_pages():
    rows = []
    n = 0
    for dpi in (200, 300):
        for i, name in enumerate(TEXTS):
            text = open(os.path.join("/usr/share/common-licenses", name), encoding="utf-8").read()
            font = FONTS[(i + dpi // 100) % len(FONTS)]
            coverage, _ = render(text, font, dpi)
            truth = Image.fromarray(np.where(coverage >= 0.5, 0, 255).astype(np.uint8), "L")
            for colour in (False, True):
                for corner_half in (False, True):
                    n += 1
                    stem = os.path.join(WORK, "page%02d" % n)
                    truth.save(stem + ".truth.png")
                    page = degrade(coverage, n, colour, corner_half)
                    page.save(stem + ".png")
                    settings = AUTO if corner_half else []
                    result = run_tool(stem + ".png", stem + ".truth.png", stem, settings)
                    rows.append((dpi, name, os.path.basename(font), colour, corner_half, result))
    return rows


def char_accuracy(truth, text):
    a = " ".join(truth.split())
    b = " ".join(text.split())
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    matched = sum(block.size for block in matcher.get_matching_blocks())
    return 100.0 * matched / max(len(a), 1)


def ocr(path):
    # One thread: tesseract's threads only contend on a busy machine.
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    out = subprocess.run(["tesseract", path, "-", "--dpi", "300", "-l", "eng"], capture_output=True, text=True,
                         env=env)
    return out.stdout


def pdf_pages():
    rows = []
    pdfs = sorted(glob.glob("/usr/share/doc/texlive-doc/latex/base/*.pdf"))[:3]
    for k, pdf in enumerate(pdfs):
        stem = os.path.join(WORK, "pdf%02d" % k)
        subprocess.run(["pdftoppm", "-r", "300", "-gray", "-f", "2", "-l", "2", "-png", pdf, stem], check=True)
        produced = sorted(glob.glob(stem + "*.png"))
        if not produced:
            continue
        clean = np.asarray(Image.open(produced[0]).convert("L"), dtype=np.float64)
        truth_text = subprocess.run(["pdftotext", "-f", "2", "-l", "2", "-layout", pdf, "-"], capture_output=True,
                                    text=True).stdout
        coverage = 1.0 - clean / 255.0
        for colour in (False, True):
            page = degrade(coverage, 100 + k, colour, False)
            path = "%s_%s.png" % (stem, "colour" if colour else "grey")
            page.save(path)
            for label, settings in (("defaults", []), ("automatic", AUTO)):
                prefix = "%s_%s_%s" % (stem, "colour" if colour else "grey", label)
                run_tool(path, "-", prefix, settings)
                ours = char_accuracy(truth_text, ocr(prefix + ".ours.png"))
                sauvola = char_accuracy(truth_text, ocr(prefix + ".sauvola.png"))
                rows.append((os.path.basename(pdf), colour, label, ours, sauvola))
    return rows


def main():
    global WORK, PARTS, TOOL
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build", metavar="BUILD_DIR", help="the build folder (default build)")
    parser.add_argument("work", nargs="?", default=WORK, metavar="WORK_DIR", help="the pages' folder (default %s)" % WORK)
    parser.add_argument("parts", nargs="*", metavar="rendered|pdf", help="the parts to run (default both)")
    args = parser.parse_args()
    for part in args.parts:
        if part not in PARTS:
            parser.error("unknown part %s (rendered or pdf)" % part)
    WORK, PARTS = args.work, args.parts or PARTS
    TOOL = os.path.join(args.build, "bench", "PagePrepBitonalAccuracy")
    if not os.access(TOOL, os.X_OK):
        parser.error("%s: no such program (build it with ninja -C %s PagePrepBitonalAccuracy)" % (TOOL, args.build))
    os.makedirs(WORK, exist_ok=True)
    worst = True
    if "rendered" in PARTS:
        print("Rendered licence pages: pixel error in percent")
        print("dpi text        font                         colour auto   ours  otsu sauvola  bound  ok")
    for dpi, name, font, colour, auto, r in (rendered_pages() if "rendered" in PARTS else []):
        if auto:
            bound = 2.0 * r["sauvola"]
        else:
            bound = 1.5 * min(r["otsu"], r["sauvola"]) + 0.2
        ok = r["ours"] <= bound
        worst = worst and ok
        print("%3d %-11s %-28s %-6s %-5s %6.3f %6.3f %6.3f %6.3f  %s" % (
            dpi, name, font, "yes" if colour else "no", "yes" if auto else "no", r["ours"], r["otsu"], r["sauvola"],
            bound, "yes" if ok else "NO"))
    if "pdf" in PARTS:
        print()
        print("LaTeX documentation pages: tesseract character accuracy in percent")
        print("pdf             colour settings    ours sauvola  ok")
    for pdf, colour, label, ours, sauvola in (pdf_pages() if "pdf" in PARTS else []):
        ok = ours >= sauvola - 1.0
        worst = worst and ok
        print("%-15s %-6s %-10s %6.2f %6.2f  %s" % (pdf, "yes" if colour else "no", label, ours, sauvola,
                                                  "yes" if ok else "NO"))
    print()
    print("all within bounds" if worst else "some pages outside the bounds")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Batch figures of the pageprep tool: wall time and peak memory per process.

Renders PAGES pages of a PDF (Debian documentation by default) grey at 300
dpi with pdftoppm, turns each by a known angle between -2 and 2 degrees onto
a dark scanner backing, and writes them as separate PNG files and as one
multi-page TIFF. Then runs pageprep with deskew, crop, bitonal and
orientation on one worker, on JOBS workers, and on the TIFF, and prints the
wall time and the peak resident memory of the largest process of each run
(the parent or one worker), beside the memory of one grey page. The
program's own memory (its code, libraries and small tables: the peak of the
same run on a page a quarter the size each way) is printed too, and each
peak also as the pages' worth above it, which is what the pages cost.

usage: batch_figures.py BUILD_DIR WORK_DIR [PAGES] [JOBS] [PDF]
(run as /usr/bin/python3 tools/pageprep/bench/batch_figures.py; PAGES 40,
JOBS 4 and the gnucobol manual by default)

Needs poppler-utils (pdftoppm), python3-pil and python3-numpy.
"""
import argparse
import glob
import gzip
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

DEFAULT_PDF = "/usr/share/doc/gnucobol3/gnucobol.pdf.gz"
BACKING = 22  # a dark scanner backing
MARGIN = 120  # backing around the sheet, pixels at 300 dpi
DPI = 300
OPERATIONS = ["--deskew", "--crop", "--bitonal", "--orient"]


def render(pdf, pages, folder):
    source = pdf
    if pdf.endswith(".gz"):
        source = os.path.join(folder, "source.pdf")
        with gzip.open(pdf, "rb") as packed, open(source, "wb") as out:
            shutil.copyfileobj(packed, out)
    subprocess.run(["pdftoppm", "-gray", "-r", str(DPI), "-f", "1", "-l", str(pages), "-png", source,
                    os.path.join(folder, "raw")], check=True)
    return sorted(glob.glob(os.path.join(folder, "raw-*.png")))


def scan_of(path, angle):
    sheet = Image.open(path).convert("L")
    turned = sheet.rotate(angle, resample=Image.BICUBIC, expand=True, fillcolor=0)
    mask = Image.new("L", sheet.size, 255).rotate(angle, resample=Image.BICUBIC, expand=True, fillcolor=0)
    canvas = Image.new("L", (sheet.size[0] + 2 * MARGIN, sheet.size[1] + 2 * MARGIN), BACKING)
    canvas.paste(turned, ((canvas.size[0] - turned.size[0]) // 2, (canvas.size[1] - turned.size[1]) // 2), mask)
    return canvas


# Runs a command and prints its wall time and the peak resident memory of
# the largest process below it (pageprep or one of its workers), measured
# in a process of its own so that no earlier child counts.
MEASURE = """
import resource, subprocess, sys, time
start = time.monotonic()
done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
seconds = time.monotonic() - start
if done.returncode != 0:
    sys.exit("pageprep failed: " + done.stderr[-2000:])
print(seconds, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""


def run(tool, arguments):
    out = subprocess.run([sys.executable, "-c", MEASURE, tool] + arguments, check=True, capture_output=True, text=True)
    seconds, peak_kb = out.stdout.split()
    return float(seconds), float(peak_kb) / 1024.0


def count(text):
    value = int(text) if text.isdigit() else 0
    if value < 1:
        raise argparse.ArgumentTypeError("%s is no count from 1" % text)
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", metavar="BUILD_DIR", help="the build folder")
    parser.add_argument("work", metavar="WORK_DIR", help="the folder for the pages and the results")
    parser.add_argument("pages", nargs="?", type=count, default=40, metavar="PAGES", help="pages (default 40)")
    parser.add_argument("jobs", nargs="?", type=count, default=4, metavar="JOBS", help="workers (default 4)")
    parser.add_argument("pdf", nargs="?", default=DEFAULT_PDF, metavar="PDF", help="the document (default %s)" % DEFAULT_PDF)
    args = parser.parse_args()
    build, work, pages, jobs, pdf = args.build, args.work, args.pages, args.jobs, args.pdf
    tool = os.path.join(build, "bin", "pageprep")
    if not os.access(tool, os.X_OK):
        parser.error("%s: no such program (build it with ninja -C %s pageprep)" % (tool, build))
    os.makedirs(work, exist_ok=True)
    raw = sorted(glob.glob(os.path.join(work, "raw-*.png")))[:pages]
    if len(raw) < pages:
        raw = render(pdf, pages, work)
    scans = []
    for i, path in enumerate(raw):
        angle = -2.0 + 4.0 * i / max(1, len(raw) - 1)
        scan = scan_of(path, angle)
        out = os.path.join(work, "scan%03d.png" % (i + 1))
        scan.save(out, dpi=(DPI, DPI))
        scans.append(scan)
    page_mb = scans[0].size[0] * scans[0].size[1] / 1e6
    small = os.path.join(work, "small.png")
    scans[0].resize((scans[0].size[0] // 4, scans[0].size[1] // 4)).save(small, dpi=(DPI // 4, DPI // 4))
    tiff = os.path.join(work, "batch.tif")
    scans[0].save(tiff, save_all=True, append_images=scans[1:], compression="tiff_lzw", dpi=(DPI, DPI))
    del scans
    files = sorted(glob.glob(os.path.join(work, "scan*.png")))
    print("%d pages of %s, %.1f MB each (grey, %d dpi)" % (len(files), os.path.basename(pdf), page_mb, DPI))
    shutil.rmtree(os.path.join(work, "outs"), ignore_errors=True)
    _, own = run(tool, ["-q"] + OPERATIONS + ["-j", "1", "-o", os.path.join(work, "outs"), small])
    print("the program itself: peak %.1f MB on a page of %.1f MB" % (own, page_mb / 16))
    for label, arguments in [
        ("files, -j 1", ["-j", "1", "-o", os.path.join(work, "out1")] + files),
        ("one TIFF, -j 1", ["-j", "1", "-o", os.path.join(work, "outt")] + [tiff]),
        ("files, -j %d" % jobs, ["-j", str(jobs), "-o", os.path.join(work, "outj")] + files),
    ]:
        for folder in ("out1", "outt", "outj"):
            shutil.rmtree(os.path.join(work, folder), ignore_errors=True)
        seconds, peak = run(tool, ["-q"] + OPERATIONS + arguments)
        print("%-16s %7.2f s  peak %6.1f MB per process (%.1f pages, %.1f above the program's own)"
              % (label, seconds, peak, peak / page_mb, (peak - own) / page_mb))


if __name__ == "__main__":
    main()

"""Orientation of real pages: the LaTeX base documentation (texlive-latex-base-doc)
rendered with pdftoppm (poppler-utils) at 200 and 300 dpi, 1 bit, each page in
one of the four quarter turns, decided by the stage (orientation_tool detect)
and by tesseract's OSD (tesseract-ocr, tesseract-ocr-osd: "--psm 0") on the
same page files.

    /usr/bin/python3 real_pages.py build/bin/orientation_tool [PAGES_PER_DPI] [--no-tesseract]

Pages whose text is too sparse for either to decide count as wrong for both.
"""
import concurrent.futures
import re
import subprocess
import tempfile
from pathlib import Path

import numpy as np

import material

DOCS = Path("/usr/share/doc/texlive-doc/latex/base")


def read_pbm(path):
    data = Path(path).read_bytes()
    m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    bits = np.unpackbits(np.frombuffer(data[m.end():], np.uint8).reshape(h, -1), axis=1)[:, :w]
    return bits.astype(bool)


def write_pbm(path, ink):
    h, w = ink.shape
    Path(path).write_bytes(b"P4\n%d %d\n" % (w, h) + np.packbits(ink, axis=1).tobytes())


def tesseract_turns(path):
    """Quarter turns (in the rotation module's sense) that tesseract's OSD
    says make the page upright, or None."""
    out = subprocess.run(["tesseract", str(path), "-", "--psm", "0"], capture_output=True, text=True).stdout
    m = re.search(r"Rotate: (\d+)", out)
    if not m:
        return None
    # "Rotate: r" is the clockwise turn that makes the page upright; the
    # rotation module counts counter-clockwise quarter turns.
    return ((360 - int(m.group(1))) // 90) % 4


def main():
    parser = material.command_line(__doc__)
    parser.add_argument("per_dpi", metavar="PAGES_PER_DPI", type=int, nargs="?", default=60,
                        help="pages per resolution (default 60)")
    parser.add_argument("--no-tesseract", action="store_true", help="leave the comparison with tesseract out")
    args = parser.parse_args()
    tool, per_dpi, with_tesseract = args.tool, args.per_dpi, not args.no_tesseract
    pdfs = sorted(DOCS.glob("*.pdf"))
    ours = theirs = total = 0
    misses = []
    with tempfile.TemporaryDirectory() as tmp:
        for dpi in (200, 300):
            files, truth = [], []
            n = 0
            for pdf in pdfs:
                if n >= per_dpi:
                    break
                # Pages 2 and 3 of every document (the first is often a title).
                subprocess.run(["pdftoppm", "-mono", "-r", str(dpi), "-f", "2", "-l", "3", str(pdf),
                                str(Path(tmp) / ("%s_%d" % (pdf.stem, dpi)))], check=False)
                for page in sorted(Path(tmp).glob("%s_%d-*.pbm" % (pdf.stem, dpi))):
                    if n >= per_dpi:
                        break
                    ink = read_pbm(page)
                    if ink.mean() < 0.005:
                        page.unlink()
                        continue
                    k = n % 4
                    turned = Path(tmp) / ("t_%s" % page.name)
                    write_pbm(turned, np.ascontiguousarray(np.rot90(ink, k=-k)))
                    page.unlink()
                    files.append(turned)
                    truth.append(k)
                    n += 1
            out = subprocess.run([str(tool), "detect", "--dpi", str(dpi)] + [str(f) for f in files],
                                 capture_output=True, text=True).stdout.split("\n")
            ours_k = [int(line.split()[1]) if len(line.split()) > 2 and line.split()[1] != "error" else -1
                      for line in out[:len(files)]]
            if with_tesseract:
                with concurrent.futures.ThreadPoolExecutor(4) as pool:
                    theirs_k = list(pool.map(tesseract_turns, files))
            else:
                theirs_k = [None] * len(files)
            for f, k, o, t in zip(files, truth, ours_k, theirs_k):
                total += 1
                ours += o == k
                theirs += t == k
                if o != k:
                    misses.append((f.name, k, o, t))
    print("pages: %d (200 and 300 dpi, four orientations)" % total)
    print("ours upright: %d (%.1f %%)" % (ours, 100.0 * ours / total))
    if with_tesseract:
        print("tesseract OSD upright: %d (%.1f %%)" % (theirs, 100.0 * theirs / total))
    print("our misses (file, truth, ours, tesseract):", misses[:20])


if __name__ == "__main__":
    main()

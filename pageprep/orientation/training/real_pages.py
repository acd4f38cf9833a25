"""Orientation of real pages, through the whole road: documentation PDFs of
packages the training never read (road.EVALUATION_PDFS) rendered grey by
pdftoppm, each page skewed by up to a degree and fed in all four quarter
turns to `pageprep --ops "_DoBinarization_ _Do90DegreeRotation_4"`, beside
tesseract's OSD (tesseract-ocr, tesseract-ocr-osd: "--psm 0") on the same
grey page files.

    /usr/bin/python3 real_pages.py build/bin/orientation_tool [PAGES_PER_DPI] [--dpi 200,300]
        [--no-tesseract] [--models DIR] [--report] [--keep DIR] [--training-documents]

A result is right when pageprep's page comes out as the upright page's own
bitonal conversion (the best match of its four quarter turns). The page
turned back is then decided again by `orientation_tool detect` (with --models
DIR, the blobs of DIR) for the script model that won; without --models the
two must agree. Pages whose ink covers less than road.MIN_INK_SHARE of the
upright conversion are skipped. Prints per resolution the pages upright, the
upright inputs turned, and the winning models; --report appends the figures
to report.md; --keep DIR keeps the upright conversions (G4 TIFF) in DIR.
"""
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import tempfile
from collections import Counter
from pathlib import Path

import numpy as np

import material
import realtext
import road

HERE = Path(__file__).resolve().parent
SLOTS = ["none", "latin", "chinese_japanese", "korean", "cyrillic", "greek", "arabic"]
ROTATION_OPS = "_DoBinarization_ _Do90DegreeRotation_4"
MAX_SKEW_DEGREES = 1.0


def tesseract_turns(path):
    """Quarter turns (in the rotation module's sense) that tesseract's OSD
    says make the page upright, or None."""
    out = subprocess.run(["tesseract", str(path), "-", "--psm", "0"], capture_output=True, text=True,
                         env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    m = re.search(r"Rotate: (\d+)", out)
    if not m:
        return None
    # "Rotate: r" is the clockwise turn that makes the page upright; the
    # rotation module counts counter-clockwise quarter turns.
    return ((360 - int(m.group(1))) // 90) % 4


def detect(tool, pbm, dpi, models):
    cmd = [str(tool), "detect", "--dpi", str(dpi)] + (["--models", str(models)] if models else []) + [str(pbm)]
    parts = subprocess.run(cmd, capture_output=True, text=True).stdout.split()
    return (int(parts[1]), int(parts[3])) if len(parts) > 3 and parts[1] != "error" else (-1, 0)


def write_pbm(path, ink):
    path.write_bytes(b"P4\n%d %d\n" % (ink.shape[1], ink.shape[0]) + np.packbits(ink, axis=1).tobytes())
    return path


def turn_found(result, upright):
    """e such that np.rot90(result, e) is the upright conversion (best
    agreement of ink among the turns of matching shape), or -1."""
    best, best_e = -1.0, -1
    for e in range(4):
        r = np.rot90(result, e)
        if r.shape != upright.shape:
            continue
        both = np.count_nonzero(r & upright)
        either = np.count_nonzero(r | upright)
        score = both / max(either, 1)
        if score > best:
            best, best_e = score, e
    return best_e


def page_job(job):
    """One upright page in its four turns: None when too sparse, else a list
    of (truth k, ours right, slot, tesseract right, detect agrees, page name)."""
    tool, pageprep, tmp, pdf, page, dpi, seed, models, with_tesseract, keep = job
    rng = random.Random(seed)
    work = Path(tmp) / ("%s_%d_%d" % (Path(pdf).name.replace(" ", "_"), page, dpi))
    work.mkdir()
    try:
        if pdf in realtext.HELD_FONTS:
            # A manual page of held-out catalogue text in a held-out face.
            fonts = realtext.HELD_FONTS[pdf]
            grey = np.asarray(realtext.render_manual(pdf, fonts[page % len(fonts)], dpi, rng, True), np.uint8)
        else:
            grey = road.pdf_page_grey(road.plain_pdf(pdf, work), page, dpi, work)
        grey = road.scan(grey, dpi, rng, MAX_SKEW_DEGREES, blur=(0.0, 0.0), noise=(0.0, 0.0))
        upright_png = work / "upright.png"
        road.write_grey_png(upright_png, grey, dpi)
        upright_tif = road.run_pageprep(pageprep, road.MODES["default"], [upright_png], work / "plain")[0]
        upright = road.read_bitonal(upright_tif)
        if upright.mean() < road.MIN_INK_SHARE:
            return None
        if keep:
            shutil.copy(upright_tif, Path(keep) / (work.name + ".tif"))
        inputs = []
        for k in range(4):
            path = work / ("turned%d.png" % k)
            road.write_grey_png(path, np.ascontiguousarray(np.rot90(grey, -k)), dpi)
            inputs.append(path)
        rows = []
        if models:
            # Trial models: the turned pages' own conversions decided by
            # orientation_tool with the blobs of DIR (pageprep holds the
            # built-in ones).
            outs = road.run_pageprep(pageprep, road.MODES["default"], inputs, work / "turned")
            for k, (inp, out) in enumerate(zip(inputs, outs)):
                orientation, slot = detect(tool, write_pbm(work / "seen.pbm", road.read_bitonal(out)), dpi, models)
                rows.append((k, orientation == k, slot, tesseract_turns(inp) == k if with_tesseract else False, True,
                             work.name))
            return rows
        outs = road.run_pageprep(pageprep, ROTATION_OPS, inputs, work / "turned")
        for k, (inp, out) in enumerate(zip(inputs, outs)):
            e = turn_found(road.read_bitonal(out), upright) if out is not None else -1
            slot, agrees = 0, False
            if e >= 0:
                # The stage's own input: the result turned back by the turns it applied.
                applied = (k - e) % 4
                seen = np.ascontiguousarray(np.rot90(road.read_bitonal(out), e - k))
                orientation, slot = detect(tool, write_pbm(work / "seen.pbm", seen), dpi, None)
                agrees = orientation == applied
            theirs = tesseract_turns(inp) == k if with_tesseract else False
            rows.append((k, e == 0, slot, theirs, agrees, work.name))
        return rows
    finally:
        shutil.rmtree(work)


def candidate_pages(count, documents):
    """(document, page) pairs of the documents, documents in turn and each
    document's pages spread evenly, about twice count of them."""
    per_doc = []
    with tempfile.TemporaryDirectory() as tmp:
        for pdf in documents:
            n = road.pdf_page_count(road.plain_pdf(pdf, tmp))
            per_doc.append([(pdf, p) for p in range(2, n + 1)])
    want = 2 * count // len(per_doc) + 1
    spread = [doc[::max(1, len(doc) // want)][:want] for doc in per_doc]
    out = []
    for i in range(max(len(s) for s in spread)):
        out += [s[i] for s in spread if i < len(s)]
    return out


def main():
    parser = material.command_line(__doc__)
    parser.add_argument("pages_per_dpi", nargs="?", type=int, default=100, metavar="PAGES_PER_DPI",
                        help="upright pages per resolution (default 100)")
    parser.add_argument("--pageprep", metavar="PROGRAM", help="the pageprep program (default: beside the tool)")
    parser.add_argument("--dpi", default="200,300", help="the resolutions, comma-separated (default 200,300)")
    parser.add_argument("--models", metavar="DIR", help="decide with the blobs of DIR instead of the built-in ones")
    parser.add_argument("--keep", metavar="DIR", help="keep the upright conversions (G4 TIFF) in DIR")
    parser.add_argument("--no-tesseract", action="store_true", help="leave tesseract's OSD out")
    parser.add_argument("--report", action="store_true", help="append the figures to report.md")
    parser.add_argument("--script", choices=sorted(realtext.HELD_FONTS),
                        help="manual pages of the script's held-out catalogue text in held-out faces instead")
    parser.add_argument("--pdf", action="append", metavar="FILE", help="these documents instead (repeatable)")
    parser.add_argument("--workers", type=int, default=4, help="processes (default 4)")
    parser.add_argument("--training-documents", action="store_true",
                        help="the training's own documents instead (to see what the material teaches)")
    args = parser.parse_args()
    tool = args.tool
    pageprep = Path(args.pageprep or tool.parent / "pageprep").resolve()
    per_dpi = args.pages_per_dpi
    dpis = [int(d) for d in args.dpi.split(",")]
    models = Path(args.models).resolve() if args.models else None
    keep = args.keep
    with_tesseract = not args.no_tesseract
    lines = []
    # --training-documents: the training's own documents instead (to see
    # what the training material teaches, not for the figures).
    documents = road.TRAINING_PDFS if args.training_documents else args.pdf or road.EVALUATION_PDFS
    candidates = [(args.script, p) for p in range(2 * per_dpi)] if args.script else \
        candidate_pages(per_dpi, documents)
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ProcessPoolExecutor(args.workers) as pool:
        for dpi in dpis:
            jobs = [(tool, pageprep, tmp, pdf, page, dpi, 4300 + i, models, with_tesseract, keep)
                    for i, (pdf, page) in enumerate(candidates)]
            rows, used, start = [], 0, 0
            # Pages are taken in candidate order until per_dpi of them had ink enough.
            while used < per_dpi and start < len(jobs):
                chunk = jobs[start:start + per_dpi - used]
                start += len(chunk)
                for result in pool.map(page_job, chunk):
                    if result is not None:
                        used += 1
                        rows += result
            ours = sum(r[1] for r in rows)
            turned_upright = sum(1 for r in rows if r[0] == 0 and not r[1])
            theirs = sum(r[3] for r in rows)
            disagree = sum(1 for r in rows if not r[4])
            wins = Counter(SLOTS[r[2]] for r in rows)
            wrong = Counter(SLOTS[r[2]] for r in rows if not r[1])
            line = ("- %d dpi: %d upright pages, %d inputs; ours %d upright (%.1f %%), upright inputs turned %d; "
                    "won by %s; wrong by %s" % (
                        dpi, used, len(rows), ours, 100.0 * ours / max(len(rows), 1), turned_upright,
                        dict(sorted(wins.items())), dict(sorted(wrong.items())) or "none"))
            if with_tesseract:
                line += "; tesseract --psm 0 %d upright (%.1f %%)" % (theirs, 100.0 * theirs / max(len(rows), 1))
            if disagree and not models:
                line += "; orientation_tool detect differs on %d" % disagree
            lines.append(line)
            print(line, flush=True)
            print("  wrong (page, turns, model):", [(r[5], r[0], SLOTS[r[2]]) for r in rows if not r[1]], flush=True)
    if args.report:
        with open(HERE / "report.md", "a") as out:
            out.write("\nReal pages (`real_pages.py`, documents no training read, grey through `pageprep` with "
                      "`%s`, four quarter turns, skew up to %g degree):\n\n" % (ROTATION_OPS, MAX_SKEW_DEGREES) +
                      "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The roads for scans on a light backing, measured on real pages.

usage: evaluate.py BUILD_DIR WORK_DIR [--per-pdf N] [--dpi D ...] [--jobs J]
                   [--tool-jobs J] [--seed S] [--pdf FILE ...]
(run as /usr/bin/python3 pageprep/edge/eval/evaluate.py build /tmp/light_eval)

Pages of four Debian documentation PDFs (asymptote-doc, glpk-doc,
gnuplot-doc and pari-doc by default) are rendered grey at each resolution
(200 and 300 dpi), turned by 0.5 to 3 degrees of either sign and laid on a
light backing (scans.py: levels 225-250, a faint shadow along some sheet
edges, noise and blur) and, for the content deskew, with a surround as
white as the paper. Then, with build/bin/pageprep:
  --light-backing and --dark-backing on the light-backed scans,
  --deskew-text on the white-surround scans,
and Leptonica's skew finder (lept_skew.c, compiled into WORK_DIR) on both.
Each result is measured against its upright page (measure.py): the skew
left in it, the share of the page's ink where a rotation puts it (overall
and at the ink's outer edges) and the share of its ink no page ink
explains. The tables give, per road and resolution, the worst and the mean
of each, the pages outside the targets (skew above 0.15 degrees, ink kept
below 97 %), the warnings the tool gave, and the seconds per page of each
run (on --tool-jobs workers, one by default, so that the roads' times
compare). Every page's figures go to WORK_DIR/pages.tsv.

The run is reproducible: the pages and turns come from --seed (default 53).
Needs poppler-utils, python3-numpy, python3-pil, libleptonica-dev and a C
compiler, and the four doc packages (apt-get install asymptote-doc glpk-doc
gnuplot-doc pari-doc).
"""
import argparse
import glob
import json
import multiprocessing
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402
import scans  # noqa: E402

PDFS = ["/usr/share/doc/asymptote/asymptote.pdf", "/usr/share/doc/glpk-doc/glpk.pdf",
        "/usr/share/doc/gnuplot/gnuplot.pdf", "/usr/share/pari/doc/users.pdf"]
SKEW_TARGET = 0.15   # degrees left at most
INK_TARGET = 0.97    # share of the page's ink kept at least
WARNING = "no dark backing found: page kept whole"
ROADS = [("light", "--light-backing", "light"), ("dark", "--dark-backing", "light"),
         ("text", "--deskew-text", "white")]


def make_scans(args, dpi, folder):
    """Writes page/light/white PNGs per page; returns the list of cases."""
    rng = np.random.default_rng(args.seed + dpi)
    cases = []
    for pdf, number, page in scans.documentation_pages(args.pdf, dpi, args.per_pdf, rng, folder):
        name = "%02d" % len(cases)
        angle = scans.pick_angle(rng)
        light, _ = scans.light_backed_scan(page, angle, rng, dpi)
        scans.save(page, os.path.join(folder, "page_%s.png" % name), dpi)
        scans.save(light, os.path.join(folder, "light_%s.png" % name), dpi)
        scans.save(scans.white_surround_scan(page, angle), os.path.join(folder, "white_%s.png" % name), dpi)
        cases.append({"name": name, "pdf": os.path.basename(pdf), "page": number, "turn": angle, "dpi": dpi})
    return cases


def run_road(args, folder, road, switch, scan, cases):
    """Runs pageprep on the road's scans; returns seconds per page, the
    reported angle per case and the number of warnings."""
    out = os.path.join(folder, road)
    shutil.rmtree(out, ignore_errors=True)
    report = os.path.join(folder, road + ".jsonl")
    if os.path.exists(report):
        os.remove(report)
    inputs = [os.path.join(folder, "%s_%s.png" % (scan, c["name"])) for c in cases]
    start = time.monotonic()
    run = subprocess.run([os.path.join(args.build, "bin", "pageprep"), "-o", out, switch, "-j", str(args.tool_jobs),
                          "--report", report] + inputs, capture_output=True, text=True)
    seconds = time.monotonic() - start
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        raise SystemExit("evaluate.py: pageprep %s failed with %d" % (switch, run.returncode))
    angles = {}
    with open(report) as lines:
        for line in lines:
            entry = json.loads(line)
            stem = os.path.basename(entry["file"])[len(scan) + 1:-4]
            angles[stem] = entry.get("skew_angle")
    warnings = run.stderr.count(WARNING)
    return seconds / max(1, len(cases)), angles, warnings


def leptonica(args, folder, scan, cases, program):
    inputs = [os.path.join(folder, "%s_%s.png" % (scan, c["name"])) for c in cases]
    run = subprocess.run([program] + inputs, capture_output=True, text=True, check=True)
    found = {}
    for line in run.stdout.splitlines():
        path, angle, _ = line.rsplit(" ", 2)
        found[os.path.basename(path)[len(scan) + 1:-4]] = float(angle)
    return found


def result_path(folder, road, scan, name):
    found = glob.glob(os.path.join(folder, road, "%s_%s.*" % (scan, name)))
    return found[0] if found else None


def measure_one(job):
    page_path, result = job
    page = np.asarray(Image.open(page_path).convert("L"))
    if result is None:
        return None
    image = np.asarray(Image.open(result).convert("L"))
    residual = measure.line_angle(image) - measure.line_angle(page)
    kept, edge_kept, extra = measure.ink_kept(page, image, residual)
    return {"residual": residual, "kept": kept, "edge_kept": edge_kept, "extra": extra,
            "size": "%dx%d" % (image.shape[1], image.shape[0])}


def summary_line(label, rows, seconds, warnings):
    residual = np.array([abs(r["residual"]) for r in rows])
    kept = np.array([r["kept"] for r in rows])
    edge = np.array([r["edge_kept"] for r in rows])
    extra = np.array([r["extra"] for r in rows])
    return ("%-16s %3d  skew max %.3f mean %.3f over %d  ink min %.4f mean %.4f under %d  edge min %.4f  "
            "extra max %.4f  warnings %d  %.2f s/page" %
            (label, len(rows), residual.max(), residual.mean(), int((residual > SKEW_TARGET).sum()), kept.min(),
             kept.mean(), int((kept < INK_TARGET).sum()), edge.min(), extra.max(), warnings, seconds))


def angle_line(label, errors):
    e = np.abs(np.array(errors))
    return "%-16s %3d  angle error max %.3f mean %.3f over %d" % (label, len(e), e.max(), e.mean(),
                                                                 int((e > SKEW_TARGET).sum()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--per-pdf", type=int, default=6)
    parser.add_argument("--dpi", type=int, nargs="+", default=[200, 300])
    parser.add_argument("--jobs", type=int, default=6, help="processes measuring the results")
    parser.add_argument("--tool-jobs", type=int, default=1, help="pageprep's workers (1: the times compare roads)")
    parser.add_argument("--seed", type=int, default=53)
    parser.add_argument("--pdf", nargs="+", default=PDFS)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    program = os.path.join(args.work, "lept_skew")
    here = os.path.dirname(os.path.abspath(__file__))
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "lept"], check=True, capture_output=True,
                           text=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", program, os.path.join(here, "lept_skew.c")] + flags, check=True)
    table = []
    rows_out = []
    for dpi in args.dpi:
        folder = os.path.join(args.work, str(dpi))
        os.makedirs(folder, exist_ok=True)
        cases = make_scans(args, dpi, folder)
        for road, switch, scan in ROADS:
            seconds, angles, warnings = run_road(args, folder, road, switch, scan, cases)
            jobs = [(os.path.join(folder, "page_%s.png" % c["name"]), result_path(folder, road, scan, c["name"]))
                    for c in cases]
            with multiprocessing.Pool(args.jobs) as pool:
                measured = pool.map(measure_one, jobs)
            rows = []
            for case, m in zip(cases, measured):
                if m is None:
                    m = {"residual": 99.0, "kept": 0.0, "edge_kept": 0.0, "extra": 0.0, "size": "none"}
                reported = angles.get(case["name"])
                m["reported_error"] = (reported + case["turn"]) if reported is not None else float("nan")
                rows.append(m)
                rows_out.append([dpi, road, case["name"], case["pdf"], case["page"], "%.3f" % case["turn"],
                                 "%.3f" % m["residual"], "%.4f" % m["kept"], "%.4f" % m["edge_kept"],
                                 "%.4f" % m["extra"], "%.3f" % m["reported_error"], m["size"]])
            table.append("%d dpi %s" % (dpi, summary_line(switch, rows, seconds, warnings)))
        for scan in ("light", "white"):
            found = leptonica(args, folder, scan, cases, program)
            table.append("%d dpi %s" % (dpi, angle_line("Leptonica " + scan,
                                                        [found[c["name"]] - c["turn"] for c in cases])))
    with open(os.path.join(args.work, "pages.tsv"), "w") as out:
        out.write("dpi\troad\tcase\tpdf\tpage\tturn\tresidual\tkept\tedge_kept\textra\treported_error\tsize\n")
        for row in rows_out:
            out.write("\t".join(str(v) for v in row) + "\n")
    print("\n".join(table))


if __name__ == "__main__":
    main()

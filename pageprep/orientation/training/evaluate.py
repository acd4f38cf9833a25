"""Page accuracy of the built-in models on held-out material.

    /usr/bin/python3 pageprep/orientation/training/evaluate.py build/bin/orientation_tool [PAGES] [--models DIR]
        [--report] [--keep DIR NAME]

Per script PAGES pages (default 200) in held-out fonts and texts, at 200 and
300 dpi alternately, each in one of the four quarter turns (a quarter each),
decided by the stage's own code with its default settings (orientation_tool
detect); a page is right when the reported turns make it upright. Latin is
also run white on black. Prints one line per set; with --report the lines
are appended to report.md; --keep DIR NAME keeps the page NAME (say
arabic_200_73, the file name without .pbm) upright as a G4 TIFF in DIR.
"""
import concurrent.futures
import random
import subprocess
import tempfile
from pathlib import Path

import numpy as np
from PIL import Image

import material

HERE = Path(__file__).resolve().parent


def keep_page(ink, dpi, path):
    """The page (True = ink) as a 1-bit G4 TIFF at its resolution."""
    Image.fromarray(np.where(ink, 0, 255).astype(np.uint8)).convert("1").save(
        path, compression="group4", dpi=(dpi, dpi))


def run_set(tool, script, pages, seed, invert=False, models=None, page_inches=(8.27, 11.69), extra=(), keep=None):
    rng = random.Random(seed)
    fonts = material.fonts(script, True)
    right = 0
    wrong = []
    with tempfile.TemporaryDirectory() as tmp:
        for dpi in (200, 300):
            files, truth = [], []
            for p in range(pages // 2):
                ink = material.render_page(script, fonts[(p + dpi) % len(fonts)], dpi, rng, True,
                                           page_inches[0], page_inches[1], (9, 12))
                if invert:
                    ink = ~ink
                k = (p + dpi // 100) % 4
                # Turned so that k quarter turns of the rotation module make it upright.
                turned = np.rot90(ink, k=-k) if k else ink
                path = Path(tmp) / ("%s_%d_%d.pbm" % (script, dpi, p))
                if keep and keep[1] == path.stem + ("_inverted" if invert else ""):
                    keep_page(ink, dpi, Path(keep[0]) / (keep[1] + ".tif"))
                material.write_pbm(path, np.ascontiguousarray(turned))
                files.append(str(path))
                truth.append(k)
            cmd = [str(tool), "detect", "--dpi", str(dpi)] + (["--models", str(models)] if models else []) + \
                list(extra) + files
            out = subprocess.run(cmd, capture_output=True, text=True).stdout.split("\n")
            # A page that could not be decided has no line (its reason is on stderr).
            decided = {line.split()[0]: line.split() for line in out if line.split()}
            for file, k in zip(files, truth):
                parts = decided.get(file, [])
                ok = len(parts) > 2 and parts[1] == str(k)
                right += ok
                if not ok:
                    wrong.append((Path(parts[0]).name if parts else "?", k, parts[1:]))
    return right, pages // 2 * 2, wrong


def main():
    parser = material.command_line(__doc__)
    parser.add_argument("pages", type=int, nargs="?", default=200, help="pages per script (default 200)")
    parser.add_argument("--models", metavar="DIR", help="the seven .blob files of DIR replace the built-in models")
    parser.add_argument("--report", action="store_true", help="add the figures to report.md")
    parser.add_argument("--keep", nargs=2, metavar=("DIR", "NAME"),
                        help="keep the page NAME (e.g. arabic_200_73; white on black: latin_200_5_inverted) "
                        "upright as a G4 TIFF in DIR")
    parser.add_argument("--workers", type=int, default=4, help="processes (default 4)")
    args = parser.parse_args()
    tool, pages, models = args.tool, args.pages, args.models
    lines = []
    sets = [(s, False) for s in material.SCRIPTS] + [("latin", True)]
    # The sets in four processes; each has its own seed, so the figures do
    # not depend on the order they finish in.
    with concurrent.futures.ProcessPoolExecutor(args.workers) as pool:
        results = list(pool.map(run_set, [tool] * len(sets), [s for s, _ in sets], [pages] * len(sets),
                                [500 + i for i in range(len(sets))], [inv for _, inv in sets],
                                [models] * len(sets), [(8.27, 11.69)] * len(sets), [()] * len(sets),
                                [args.keep] * len(sets)))
    for (script, invert), (right, total, wrong) in zip(sets, results):
        lines.append("- %s%s: %d of %d pages upright (%.1f %%)" % (
            script, " white on black" if invert else "", right, total, 100.0 * right / total))
        print(lines[-1], wrong[:5], flush=True)
    if args.report:
        with open(HERE / "report.md", "a") as out:
            out.write("\nPages (A4, 200 and 300 dpi, four orientations, held-out fonts and texts):\n\n" +
                      "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

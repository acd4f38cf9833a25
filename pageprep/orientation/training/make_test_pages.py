"""Writes the upright text pages of the orientation stage's end-to-end tests.

    /usr/bin/python3 make_test_pages.py OUTDIR

Held-out fonts and texts (material.py): latin_300.pbm (Liberation Serif,
300 dpi) and latin_200.pbm (DejaVu Serif Condensed, 200 dpi), 5.8 x 4 inches.
"""
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import material  # noqa: E402

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
rng = random.Random(19)
fonts = material.fonts("latin", True)
for name, font, dpi in (("latin_300", fonts[0], 300), ("latin_200", fonts[3], 200)):
    material.write_pbm(out / (name + ".pbm"), material.render_page("latin", font, dpi, rng, True, 5.8, 4.0, (10, 11)))

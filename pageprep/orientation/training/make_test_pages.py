"""Writes the upright text pages of the orientation stage's end-to-end tests.

    /usr/bin/python3 make_test_pages.py OUTDIR [--a4] [--png]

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
if "--png" in sys.argv:
    # Sample sheets for the README: a front turned a quarter clockwise and
    # its back seen from behind (a quarter counter-clockwise), as PNG files.
    import numpy as np  # noqa: E402
    from PIL import Image  # noqa: E402
    for name, font, dpi, turn in (("front_turned", fonts[0], 300, -1), ("back_turned", fonts[1], 300, 1)):
        ink = material.render_page("latin", font, dpi, rng, True, 5.8, 8.3, (10, 11))
        pixels = np.where(np.rot90(ink, k=turn), 0, 255).astype(np.uint8)
        Image.fromarray(pixels).convert("1").save(out / (name + ".png"), dpi=(dpi, dpi))
if "--a4" in sys.argv:
    # The benchmark page: a full A4 text page at 300 dpi.
    material.write_pbm(out / "latin_a4_300.pbm",
                       material.render_page("latin", fonts[0], 300, rng, True, 8.27, 11.69, (10, 11)))

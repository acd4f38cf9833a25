"""Checks that the C++ engine computes exactly the scores of the training's
integer forward pass (netblobs.py), for every built-in script model, on the
patches of one held-out page per script.

    /usr/bin/python3 check_engine.py build/bin/orientation_tool
"""
import random
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

import material
import netblobs

HERE = Path(__file__).resolve().parent
MODELS = HERE.parent / "models"


def read_blob_weights(blob, count):
    return np.frombuffer(blob[-2 * count:], "<i2").astype(np.int64)


def main():
    tool = material.command_line(__doc__).parse_args().tool
    filters = read_blob_weights((MODELS / "features.blob").read_bytes(), 2304).reshape(16, 144)
    rng = random.Random(7)
    worst = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        pbm, patches, scores = Path(tmp) / "p.pbm", Path(tmp) / "p.bin", Path(tmp) / "s.bin"
        for slot, script in enumerate(material.SCRIPTS, start=1):
            material.write_pbm(pbm, material.render_page(script, material.fonts(script, True)[0], 300, rng, True))
            subprocess.run([str(tool), "patches", "--overwrite", "--dpi", "300", str(pbm), str(patches)], check=True)
            raw = np.frombuffer(patches.read_bytes(), np.uint8).reshape(-1, 578)
            subprocess.run([str(tool), "scores", "--overwrite", "--only", str(slot), str(patches), str(scores)], check=True)
            cpp = np.frombuffer(scores.read_bytes(), "<f8").reshape(-1, 4)
            blob = (MODELS / (script + ".blob")).read_bytes()
            shift_b = tuple(int.from_bytes(blob[o:o + 4], "little") for o in
                            [11 * 4 + 4 + 5 + 4 + 40 * r + 32 for r in (0, 9, 13)])
            py = netblobs.scores_int(netblobs.window_features(raw[:, 2:], filters), read_blob_weights(blob, 9864),
                                     netblobs.classifier_records(shift_b))
            diff = float(np.abs(cpp - py).max())
            worst = max(worst, diff)
            print("%s: %d patches, largest difference %.3g" % (script, len(raw), diff))
    print("engine and training agree" if worst == 0.0 else "DIFFERENT")
    return 0 if worst == 0.0 else 1


if __name__ == "__main__":
    sys.exit(main())

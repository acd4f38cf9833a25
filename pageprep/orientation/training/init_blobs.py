"""Writes untrained, seeded blobs of the right shapes (for a first build)."""
import sys
from pathlib import Path

import numpy as np

import netblobs

out = Path(sys.argv[1])
rng = np.random.default_rng(1)
(out / "features.blob").write_bytes(netblobs.feature_blob(rng.integers(-2000, 2000, (16, 144))))
for name in ("latin", "chinese_japanese", "korean", "cyrillic", "greek", "arabic"):
    (out / (name + ".blob")).write_bytes(netblobs.classifier_blob(rng.integers(-300, 300, 9864), (9, 9, 9)))

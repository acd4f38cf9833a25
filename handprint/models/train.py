#!/usr/bin/python3
"""Writes the two built-in model blobs of HandPrintSense.

Blob layout (little-endian, packed): eleven header words, the label byte
count and bytes, the layer record count, ten words per record (stored order:
input start, fan-in, rows, row stride, row length, output start, neurons,
weight offset, shift B, shift A), then the 16-bit weights.

    window.blob  144 -> 16, one linear layer, 2304 weights, 4701 bytes
    block.blob   144 -> 2 ("H", "M"), fourteen layers, 9702 weights, 20019 bytes

`--train <features program>` renders the training and held-out material from
Debian fonts and the opencv-doc digits, trains both models with the engine's
fixed-point arithmetic in the loop (training.py) and writes the blobs, the
held-out grids and report.md; fixed seeds make a rerun on one machine give
the same bytes. evaluate_pages.py then runs the built library on whole pages
of each font. `--init` writes the network shapes with seeded, untrained
weights.
"""
import argparse
import random
import struct
import os
from pathlib import Path

HERE = Path(__file__).resolve().parent


def blob(header, labels, records, weights):
    out = bytearray()
    out += struct.pack("<11i", *header)
    out += struct.pack("<i", len(labels)) + labels
    out += struct.pack("<i", len(records))
    for r in records:
        out += struct.pack("<10i", *r)
    out += struct.pack("<%dh" % len(weights), *weights)
    return bytes(out)


def window_model(rng):
    header = [2304, 144, 12, 1, 12, 16, 16, 1, 1, 160, 144]
    records = [(0, 144, 1, 144, 144, 144, 16, 0, 15, 0)]
    weights = [rng.randint(-3000, 3000) for _ in range(2304)]
    return blob(header, b"\x00", records, weights)


def block_model(rng):
    header = [9702, 144, 16, 3, 3, 2, 2, 1, 1, 406, 404]
    records = []
    for c in range(9):  # one local layer per window: 16 features -> 20
        records.append((16 * c, 16, 1, 16, 16, 144 + 20 * c, 20, 340 * c, 9, 10))
    for k, start in enumerate((144, 164, 204, 224)):  # 2 x 2 windows -> 20
        records.append((start, 80, 2, 60, 40, 324 + 20 * k, 20, 3060 + 1620 * k, 9, 12))
    records.append((324, 80, 1, 80, 80, 404, 2, 9540, 9, 12))
    weights = [rng.randint(-1500, 1500) for _ in range(9702)]
    return blob(header, b"HM\x00", records, weights)


def write_blobs(window, block, note):
    assert len(window) == 4701 and len(block) == 20019
    (HERE / "window.blob").write_bytes(window)
    (HERE / "block.blob").write_bytes(block)
    print("window.blob %d bytes, block.blob %d bytes (%s)" % (len(window), len(block), note))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    road = parser.add_mutually_exclusive_group(required=True)
    road.add_argument("--init", action="store_true", help="write the network shapes with seeded, untrained weights")
    road.add_argument("--train", metavar="FEATURES", help="train with the features program (build/bin/handprint_features)")
    args = parser.parse_args()
    if args.init:
        write_blobs(window_model(random.Random(2604)), block_model(random.Random(2605)),
                    "untrained initial weights")
        return
    features = Path(args.train)
    if not os.access(features, os.X_OK):
        parser.error("%s: no such program (build it with ninja -C build handprint_features)" % features)
    import training
    training.run(features, HERE, blob, write_blobs)


if __name__ == "__main__":
    main()

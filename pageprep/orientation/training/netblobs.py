"""Model blobs of the orientation stage and a numpy copy of the engine.

The blob layout is the engine's: eleven little-endian header words, the label
byte count and labels, the record count and ten words per layer record (input
start, fan-in, rows, row stride, row length, output start, neurons, weight
offset, shift B, shift A), then the 16-bit weights.
"""
import math
import struct

import numpy as np

FEATURE_HEADER = [2304, 144, 12, 1, 12, 16, 16, 1, 1, 160, 144]
FEATURE_RECORDS = [(0, 144, 1, 144, 144, 144, 16, 0, 15, 0)]
CLASSIFIER_HEADER = [9864, 144, 16, 3, 3, 4, 4, 1, 1, 408, 404]


def classifier_records(shift_b):
    """The fourteen layer records; shift_b holds one value per layer kind
    (local, block, output), each 8 to 10."""
    local, block, out = shift_b
    return ([(16 * c, 16, 1, 16, 16, 144 + 20 * c, 20, 340 * c, local, 10) for c in range(9)] +
            [(s, 80, 2, 60, 40, 324 + 20 * k, 20, 3060 + 1620 * k, block, 12)
             for k, s in enumerate((144, 164, 204, 224))] +
            [(324, 80, 1, 80, 80, 404, 4, 9540, out, 12)])


def blob(header, labels, records, weights):
    out = bytearray()
    for v in header:
        out += struct.pack("<I", v)
    out += struct.pack("<I", len(labels)) + labels
    out += struct.pack("<I", len(records))
    for r in records:
        out += struct.pack("<10i", *r)
    out += struct.pack("<%dh" % len(weights), *[int(w) for w in weights])
    return bytes(out)


def feature_blob(filters):
    return blob(FEATURE_HEADER, b"\x00", FEATURE_RECORDS, np.asarray(filters, np.int64).ravel())


def classifier_blob(weights, shift_b):
    return blob(CLASSIFIER_HEADER, b"URDL\x00", classifier_records(shift_b), weights)


ACT = np.array([math.floor(4096 / (1 + math.exp(-i / 256)) + 0.5) for i in range(-4096, 4096)], np.int64)


def wrap32(v):
    return ((v + (1 << 31)) % (1 << 32)) - (1 << 31)


def activation(s):
    out = ACT[np.clip(s, -4096, 4095) + 4096]
    out = np.where(s >= 4096, 4096, out)
    return np.where(s < -4096, 0, out)


def windows(fields):
    """n x 9 x 144: the 12 x 12 windows at rows and columns 0, 6, 12."""
    g = fields.reshape(-1, 24, 24)
    return np.stack([g[:, 6 * r:6 * r + 12, 6 * c:6 * c + 12].reshape(-1, 144)
                     for r in range(3) for c in range(3)], axis=1)


def window_features(fields, filters):
    parts = []
    for start in range(0, len(fields), 4000):
        v = wrap32(windows(fields[start:start + 4000]).astype(np.int64) @ filters.T) >> 17
        v = ((v + (1 << 15)) % (1 << 16)) - (1 << 15)
        parts.append(v.reshape(-1, 144))
    return np.concatenate(parts).astype(np.int64)


def rotation():
    index, sign = np.zeros(144, np.int64), np.ones(144, np.int64)
    signs = [-1, -1, 1, 1, -1, -1, 1, 1]
    for r in range(3):
        for c in range(3):
            src, dst = 16 * (3 * r + c), 16 * (3 * c + 2 - r)
            for k in range(8):
                index[dst + 8 + k] = src + k
                index[dst + k], sign[dst + k] = src + 8 + k, signs[k]
    return index, sign


ROT_INDEX, ROT_SIGN = rotation()


def rotate(f, times):
    for _ in range(times % 4):
        f = f[:, ROT_INDEX] * ROT_SIGN
    return f


def forward_int(f, weights, records):
    n = len(f)
    work = np.zeros((n, 408), np.int64)
    work[:, :144] = f
    for (i0, fan, rows, stride, length, o0, neurons, off, b, a) in records:
        bias = 0 if a >= 16 else (32767 if a == 15 else 1 << a)
        x = np.concatenate([np.full((n, 1), bias)] +
                           [work[:, i0 + k * stride:i0 + k * stride + length] for k in range(rows)], axis=1)
        w = weights[off:off + neurons * (fan + 1)].reshape(neurons, fan + 1)
        s = wrap32(x @ w.T) >> (a + b - 8)
        work[:, o0:o0 + neurons] = activation(s)
    return work[:, 404:408]


def scores_int(f, weights, records, evaluations=2):
    """The stage's averaged scores: run j on features turned j quarters,
    value k taken from position (j + k) mod 4."""
    total = np.zeros((len(f), 4))
    for j in range(evaluations):
        out = forward_int(rotate(f, j), weights, records) / 4096.0
        total += out[:, [(j + k) % 4 for k in range(4)]]
    return total / evaluations

"""Training of the HandPrintSense models (driven by train.py --train).

Material, all from Debian packages: hand print from the digits image of
opencv-doc and from words set in handwriting fonts; machine print from words
set in some forty machine families of every style (grotesque, humanist and
geometric sans, slab, old-style, transitional and modern serif, monospace and
typewriter); pages rendered with python3-pil at 200-400 dpi, machine print at
8-40 pt and a third of it slanted, hand print at 8-14 pt, with pixel noise,
slight skew and stroke-width changes. Held out: the femkeklaver hand font,
every tenth digit, and the machine families of MACHINE_HELD_FAMILIES (all of
fonts-urw-base35, Liberation Serif, Carlito, Roboto Slab, Old Standard).

Each page goes through the detector's own block cutting (the features
program), so the training sees the grids the engine sees. The window model
starts as the sixteen strongest directions of the 12 x 12 windows
(eigenvectors of their second moments) in 16-bit weights and is then trained
with the block model. Both are trained in the integer parametrisation of the
engine: weights are the 16-bit values themselves, the window sums are shifted
down by 17, each block layer's sum is divided by 2^(shift A + shift B - 8)
and fed through the activation, with weights rounded in the forward pass
(straight-through gradients) and clamped so that no 32-bit sum can wrap. The
evaluation runs the exact integer forward pass (a numpy copy of the engine)
with the detector's four quarter-turn evaluations.
"""
import math
import random
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONTS = Path("/usr/share/fonts")
HAND_TRAIN = ["truetype/fifthhorseman/dkg.ttf", "truetype/fifthhorseman/dkgBd.ttf",
              "truetype/fifthhorseman/dkgIt.ttf", "truetype/fifthhorseman/dkgBI.ttf", "truetype/breip/Breip.ttf",
              "truetype/humor-sans/Humor-Sans.ttf"]
HAND_HELD = ["truetype/femkeklaver/femkeklaver.ttf"]
# Machine print by family, grouped by style so that every style has trained
# and held-out members. Nothing of fonts-urw-base35 is trained on, nor any of
# its derivatives (TeX Gyre, FreeFont, the Latin letters of the Thai TLWG
# fonts): URW Gothic, the geometric sans that the first models took for hand
# print, proves the training only so.
LM = "/usr/share/texmf/fonts/opentype/public/lm/"
MACHINE_TRAIN_FAMILIES = {
    # grotesque and neo-grotesque sans
    "DejaVu Sans": ["truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf",
                    "truetype/dejavu/DejaVuSans-Oblique.ttf", "truetype/dejavu/DejaVuSansCondensed.ttf"],
    "Liberation Sans": ["truetype/liberation2/LiberationSans-Regular.ttf",
                        "truetype/liberation2/LiberationSans-Bold.ttf",
                        "truetype/liberation2/LiberationSans-Italic.ttf"],
    "Roboto": ["truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
               "truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf"],
    "Inter": ["opentype/inter/Inter-Regular.otf", "opentype/inter/Inter-Bold.otf"],
    "Universalis ADF": ["truetype/adf/UniversalisADFStd-Regular.otf", "truetype/adf/UniversalisADFStd-Bold.otf"],
    "Clear Sans": ["truetype/clear-sans/ClearSans-Regular.ttf", "truetype/clear-sans/ClearSans-Bold.ttf"],
    # humanist sans
    "Noto Sans": ["truetype/noto/NotoSans-Regular.ttf", "truetype/noto/NotoSans-Bold.ttf",
                  "truetype/noto/NotoSans-Italic.ttf"],
    "Open Sans": ["truetype/open-sans/OpenSans-Regular.ttf", "truetype/open-sans/OpenSans-Bold.ttf"],
    "Lato": ["truetype/lato/Lato-Regular.ttf", "truetype/lato/Lato-Bold.ttf"],
    "Cantarell": ["opentype/cantarell/Cantarell-Regular.otf", "opentype/cantarell/Cantarell-Bold.otf"],
    "Gillius ADF": ["truetype/adf/GilliusADF-Regular.otf", "truetype/adf/GilliusADF-Bold.otf"],
    "Cabin": ["opentype/cabin/Cabin-Regular.otf", "opentype/cabin/Cabin-Bold.otf"],
    "Go": ["fonts-go/Go-Regular.ttf", "fonts-go/Go-Bold.ttf"],
    # geometric sans
    "League Spartan": ["opentype/league-spartan/LeagueSpartan-Regular.otf",
                       "opentype/league-spartan/LeagueSpartan-Bold.otf"],
    "Quicksand": ["truetype/quicksand/Quicksand-Regular.ttf", "truetype/quicksand/Quicksand-Bold.ttf"],
    "Sora": ["opentype/sora/Sora-Regular.otf", "opentype/sora/Sora-Bold.otf"],
    "Comfortaa": ["truetype/comfortaa/Comfortaa-Regular.ttf", "truetype/comfortaa/Comfortaa-Bold.ttf"],
    "Jura": ["opentype/jura/Jura-Regular.otf", "opentype/jura/Jura-Bold.otf"],
    # slab serif
    "DejaVu Serif": ["truetype/dejavu/DejaVuSerif.ttf", "truetype/dejavu/DejaVuSerif-Bold.ttf",
                     "truetype/dejavu/DejaVuSerif-Italic.ttf", "truetype/dejavu/DejaVuSerifCondensed.ttf",
                     "truetype/dejavu/DejaVuSerifCondensed-Bold.ttf"],
    "Courier Prime": ["opentype/courier-prime/Courier Prime.otf", "opentype/courier-prime/Courier Prime Bold.otf"],
    # old-style, transitional and modern serif
    "Noto Serif": ["truetype/noto/NotoSerif-Regular.ttf", "truetype/noto/NotoSerif-Bold.ttf",
                   "truetype/noto/NotoSerif-Italic.ttf"],
    "Latin Modern Roman": [LM + "lmroman10-regular.otf", LM + "lmroman10-bold.otf", LM + "lmroman10-italic.otf"],
    "GFS Didot": ["opentype/didot/GFSDidot.otf", "opentype/didot/GFSDidotBold.otf"],
    "EB Garamond": ["opentype/ebgaramond/EBGaramond12-Regular.otf", "opentype/ebgaramond/EBGaramond12-Bold.otf"],
    "Linux Libertine": ["opentype/linux-libertine/LinLibertine_R.otf",
                        "opentype/linux-libertine/LinLibertine_RB.otf"],
    "Charis SIL": ["truetype/charis/CharisSIL-Regular.ttf", "truetype/charis/CharisSIL-Bold.ttf"],
    "Gentium Plus": ["truetype/gentiumplus/GentiumPlus-Regular.ttf", "truetype/gentiumplus/GentiumPlus-Bold.ttf"],
    # monospace
    "DejaVu Sans Mono": ["truetype/dejavu/DejaVuSansMono.ttf", "truetype/dejavu/DejaVuSansMono-Bold.ttf"],
    "Liberation Mono": ["truetype/liberation2/LiberationMono-Regular.ttf",
                        "truetype/liberation2/LiberationMono-Bold.ttf"],
    "Inconsolata": ["truetype/inconsolata/Inconsolata.otf"],
    "JetBrains Mono": ["truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
                       "truetype/jetbrains-mono/JetBrainsMono-Bold.ttf"],
    "Go Mono": ["fonts-go/Go-Mono.ttf", "fonts-go/Go-Mono-Bold.ttf"],
    # typewriter faces: thin strokes with slab serifs
    "Latin Modern Mono": [LM + "lmmono10-regular.otf", LM + "lmmonolt10-regular.otf", LM + "lmmonolt10-bold.otf",
                          LM + "lmmono10-italic.otf"],
    "GNU Typewriter": ["truetype/gnutypewriter/GNUTypewriter.ttf"],
    "Anonymous Pro": ["truetype/anonymous-pro/Anonymous Pro.ttf", "truetype/anonymous-pro/Anonymous Pro B.ttf"],
}
URW = "opentype/urw-base35/"
MACHINE_HELD_FAMILIES = {
    "URW Gothic": [URW + "URWGothic-Book.otf", URW + "URWGothic-Demi.otf", URW + "URWGothic-BookOblique.otf",
                   URW + "URWGothic-DemiOblique.otf"],
    "Nimbus Sans": [URW + "NimbusSans-Regular.otf", URW + "NimbusSans-Bold.otf", URW + "NimbusSans-Italic.otf"],
    "Nimbus Sans Narrow": [URW + "NimbusSansNarrow-Regular.otf", URW + "NimbusSansNarrow-Bold.otf"],
    "Carlito": ["truetype/crosextra/Carlito-Regular.ttf", "truetype/crosextra/Carlito-Bold.ttf"],
    "Roboto Slab": ["opentype/roboto/slab/RobotoSlab-Regular.otf", "opentype/roboto/slab/RobotoSlab-Bold.otf"],
    "Old Standard": ["truetype/fonts-oldstandard/OldStandard-Regular.ttf",
                     "truetype/fonts-oldstandard/OldStandard-Bold.ttf"],
    "C059": [URW + "C059-Roman.otf", URW + "C059-Bold.otf", URW + "C059-Italic.otf"],
    "Liberation Serif": ["truetype/liberation2/LiberationSerif-Regular.ttf",
                         "truetype/liberation2/LiberationSerif-Bold.ttf"],
    "Nimbus Roman": [URW + "NimbusRoman-Regular.otf", URW + "NimbusRoman-Bold.otf"],
    "P052": [URW + "P052-Roman.otf", URW + "P052-Bold.otf"],
    "URW Bookman": [URW + "URWBookman-Light.otf", URW + "URWBookman-Demi.otf"],
    "Nimbus Mono PS": [URW + "NimbusMonoPS-Regular.otf", URW + "NimbusMonoPS-Bold.otf"],
}
MACHINE_TRAIN = [f for faces in MACHINE_TRAIN_FAMILIES.values() for f in faces]
MACHINE_HELD = [f for faces in MACHINE_HELD_FAMILIES.values() for f in faces]
HAND_FAMILIES = {"DKG handwriting": HAND_TRAIN[:4], "Breip": HAND_TRAIN[4:5], "Humor Sans": HAND_TRAIN[5:],
                 "femkeklaver": HAND_HELD}


def family_of(face):
    for families in (MACHINE_TRAIN_FAMILIES, MACHINE_HELD_FAMILIES, HAND_FAMILIES):
        for name, faces in families.items():
            if face in faces:
                return name
    raise KeyError(face)


DIGITS = Path("/usr/share/doc/opencv-doc/examples/data/digits.png")
# Pages per training face and the sizes in points (drawn evenly on a log
# scale): machine print from body text to headings, hand print at the sizes
# of the first models, with more pages of it so that the two classes stay
# near balance beside the many machine faces.
HAND_ROUNDS, MACHINE_ROUNDS = 12, 2
HAND_POINTS, MACHINE_POINTS = (8, 14), (8, 40)
# Hand blocks count this much more in the loss: a page of hand print is
# mostly found through its larger strokes, which are the fewer blocks.
HAND_WEIGHT = 1.5
# A third of the machine pages are slanted as a program slants a face that
# has no italic (the geometric sans faces mostly have none).
MACHINE_OBLIQUE = 1 / 3
# Threshold range of the machine pages. Lower thresholds (thinner strokes, a
# light scan) made thin hand print at small sizes look like machine print,
# so the machine pages keep the hand pages' 128.
MACHINE_LEVELS = (128, 128)
EPOCHS = 14
# The window model's step size relative to the block model's.
WINDOW_LR = 1.0
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"

# Layer records of the block model: (input start, fan-in, rows, row stride,
# row length, output start, neurons, weight offset, shift B, shift A).
BLOCK_RECORDS = ([(16 * c, 16, 1, 16, 16, 144 + 20 * c, 20, 340 * c, 9, 10) for c in range(9)] +
                 [(s, 80, 2, 60, 40, 324 + 20 * k, 20, 3060 + 1620 * k, 9, 12)
                  for k, s in enumerate((144, 164, 204, 224))] +
                 [(324, 80, 1, 80, 80, 404, 2, 9540, 9, 12)])
# Largest weight per layer kind so that no 32-bit sum wraps: local layers see
# 16-bit features (17 terms), the others activations up to 4096 (81 terms).
LOCAL_LIMIT, HIDDEN_LIMIT = 3800, 6000

ACT = np.array([math.floor(4096 / (1 + math.exp(-i / 256)) + 0.5) for i in range(-4096, 4096)], np.int64)


def wrap32(v):
    return ((v + (1 << 31)) % (1 << 32)) - (1 << 31)


def activation(s):
    out = ACT[np.clip(s, -4096, 4095) + 4096]
    out = np.where(s >= 4096, 4096, out)
    return np.where(s < -4096, 0, out)


def words(rng, n):
    return " ".join("".join(rng.choice(LETTERS[:26] if rng.random() < .8 else LETTERS)
                            for _ in range(rng.randint(1, 8))) for _ in range(n))


def finish(img, rng, level=128):
    """Slight skew, noise and a threshold to a 1-bit page (PBM: 1 = black)."""
    img = img.rotate(rng.uniform(-2, 2), resample=Image.BILINEAR, fillcolor=255)
    a = np.asarray(img, np.int16)
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = a + nrng.normal(0, 18, a.shape)
    return a < level


def text_page(font_path, rng, points, oblique=0.0, levels=(128, 128)):
    """A page of random words in one face; points: the (low, high) range of
    sizes; oblique: the share of pages slanted as a program slants a face
    that has no italic of its own; levels: the range of the threshold, lower
    for thinner strokes (a light scan), higher for bolder ones."""
    dpi = rng.choice((200, 240, 300, 400))
    pt = math.exp(rng.uniform(math.log(points[0]), math.log(points[1])))
    slant = rng.uniform(0.15, 0.25) if rng.random() < oblique else 0.0
    level = rng.uniform(*levels)
    size = max(8, int(pt * dpi / 72))
    font = ImageFont.truetype(str(FONTS / font_path), size)
    img = Image.new("L", (1700, 1100), 255)
    d = ImageDraw.Draw(img)
    y = 30
    while y < 1100 - 2 * size:
        d.text((40, y), words(rng, 12), font=font, fill=0, stroke_width=rng.choice((0, 0, 0, 1)),
               stroke_fill=0)
        y += int(size * rng.uniform(1.5, 2.2))
    if slant:
        img = img.transform(img.size, Image.AFFINE, (1, slant, -slant * img.size[1] / 2, 0, 1, 0),
                            resample=Image.BILINEAR, fillcolor=255)
    return finish(img, rng, level)


def digit_page(cells, rng):
    img = Image.new("L", (1700, 1100), 255)
    scale = rng.choice((1.5, 2.0, 2.5, 3.0))
    s = int(20 * scale)
    y = 20
    while y < 1100 - s - 10:
        x = 20
        while x < 1700 - s - 10:
            cell = Image.fromarray(255 - cells[rng.randrange(len(cells))]).resize((s, s), Image.BILINEAR)
            img.paste(cell, (x, y))
            x += s + rng.randint(-4, 12)
        y += s + rng.randint(8, 30)
    return finish(img, rng)


def write_pbm(path, ink):
    h, w = ink.shape
    path.write_bytes(b"P4\n%d %d\n" % (w, h) + np.packbits(ink, axis=1).tobytes())


def cut(features, ink, workdir, name):
    pbm, out = workdir / (name + ".pbm"), workdir / (name + ".bin")
    write_pbm(pbm, ink)
    subprocess.run([str(features), str(pbm), str(out)], check=True, stdout=subprocess.DEVNULL)
    raw = np.frombuffer(out.read_bytes(), np.uint8).reshape(-1, 580)
    pixels = raw[:, :4].copy().view("<i4").ravel()
    return pixels, raw[:, 4:].astype(np.int64)


def material(features, workdir, rng):
    digits = np.asarray(Image.open(DIGITS).convert("L"))
    cells = [digits[r * 20:(r + 1) * 20, c * 20:(c + 1) * 20] for r in range(50) for c in range(100)]
    train_cells = [c for k, c in enumerate(cells) if k % 10 != 0]
    held_cells = [c for k, c in enumerate(cells) if k % 10 == 0]
    sets = {"train": [], "held": []}
    jobs = []  # (part, label, source, page maker); the source names the family or the digits
    for k in range(HAND_ROUNDS):
        for f in HAND_TRAIN:
            jobs.append(("train", 0, f, lambda f=f: text_page(f, rng, HAND_POINTS)))
        jobs.append(("train", 0, "digits", lambda: digit_page(train_cells, rng)))
        jobs.append(("train", 0, "digits", lambda: digit_page(train_cells, rng)))
    for k in range(MACHINE_ROUNDS):
        for f in MACHINE_TRAIN:
            jobs.append(("train", 1, f,
                         lambda f=f: text_page(f, rng, MACHINE_POINTS, MACHINE_OBLIQUE, MACHINE_LEVELS)))
    for k in range(4):
        for f in HAND_HELD:
            jobs.append(("held", 0, f, lambda f=f: text_page(f, rng, HAND_POINTS)))
        jobs.append(("held", 0, "digits", lambda: digit_page(held_cells, rng)))
    for f in MACHINE_HELD:
        jobs.append(("held", 1, f, lambda f=f: text_page(f, rng, MACHINE_POINTS)))
    sources = []
    for n, (part, label, source, make) in enumerate(jobs):
        pixels, grids = cut(features, make(), workdir, "page%03d" % n)
        name = source if source == "digits" else family_of(source)
        if name not in sources:
            sources.append(name)
        sets[part].append((pixels, grids.astype(np.uint8), np.full(len(pixels), label),
                           np.full(len(pixels), sources.index(name))))
    print("%d pages cut" % len(jobs), flush=True)
    return {k: tuple(np.concatenate(x) for x in zip(*v)) for k, v in sets.items()}, sources


def windows(grids):
    g = grids.reshape(-1, 24, 24)
    return np.stack([g[:, 6 * r:6 * r + 12, 6 * c:6 * c + 12].reshape(-1, 144)
                     for r in range(3) for c in range(3)], axis=1)  # n x 9 x 144


def window_weights(grids):
    pick = np.random.default_rng(2629).permutation(len(grids))[:6000]
    w = windows(grids[pick]).reshape(-1, 144).astype(np.float64)
    vals, vecs = np.linalg.eigh(w.T @ w / len(w))
    top = vecs[:, ::-1][:, :16].T
    top *= np.sign(top.sum(axis=1, keepdims=True) + 1e-12)
    # Scale so that the largest output on the material stays near 3000.
    proj = np.abs(w @ top.T).max(axis=0)
    scale = np.minimum(3000 * (1 << 17) / np.maximum(proj, 1e-9), 32767 / np.abs(top).max(axis=1))
    return np.round(top * scale[:, None]).astype(np.int64)


def window_features(grids, ww):
    parts = []
    for start in range(0, len(grids), 4000):
        v = wrap32(windows(grids[start:start + 4000]) @ ww.T) >> 17
        v = ((v + (1 << 15)) % (1 << 16)) - (1 << 15)
        parts.append(v.reshape(-1, 144).astype(np.int32))
    return np.concatenate(parts).astype(np.int64)


ROT_INDEX, ROT_SIGN = None, None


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


def rotate(f, times):
    index, sign = rotation()
    for _ in range(times):
        f = f[:, index] * sign
    return f


def forward_int(f, weights):
    n = len(f)
    work = np.zeros((n, 406), np.int64)
    work[:, :144] = f
    for (i0, fan, rows, stride, length, o0, neurons, off, b, a) in BLOCK_RECORDS:
        bias = 0 if a >= 16 else (32767 if a == 15 else 1 << a)
        x = np.concatenate([np.full((n, 1), bias)] +
                           [work[:, i0 + k * stride:i0 + k * stride + length] for k in range(rows)], axis=1)
        w = weights[off:off + neurons * (fan + 1)].reshape(neurons, fan + 1)
        s = wrap32(x @ w.T) >> (a + b - 8)
        work[:, o0:o0 + neurons] = activation(s)
    return work[:, 404:406]


def evaluate(f, weights):
    out = np.concatenate([sum(forward_int(rotate(f[s:s + 4000], k), weights) / 4096.0 for k in range(4)) / 4
                          for s in range(0, len(f), 4000)])
    return np.where(out[:, 0] >= out[:, 1], 0, 1)  # 0 hand, 1 machine; ties are hand


def unrotate(g, times):
    """The gradient of rotate(f, times) carried back to f."""
    index, sign = rotation()
    for _ in range(times):
        back = np.empty_like(g)
        back[:, index] = g * sign
        g = back
    return g


def train_models(grids, ww, labels, seed, epochs=EPOCHS):
    """Trains the block model and, from the second-moment directions `ww`
    on, the window model with it; returns both weight arrays."""
    rng = np.random.default_rng(seed)
    wparam = ww.astype(np.float64)
    wm, wv = np.zeros_like(wparam), np.zeros_like(wparam)
    params = []
    for (i0, fan, rows, stride, length, o0, neurons, off, b, a) in BLOCK_RECORDS:
        limit = LOCAL_LIMIT if fan == 16 else HIDDEN_LIMIT
        params.append(rng.normal(0, limit / 8, (neurons, fan + 1)))
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    # Each batch is taken at one of the four quarter turns, as the detector evaluates.
    target = np.stack([labels == 0, labels == 1], axis=1).astype(np.float64)
    weight = np.where(labels == 0, HAND_WEIGHT, 1.0)
    step, lr = 0, 40.0
    for epoch in range(epochs):
        order = rng.permutation(len(grids))
        for start in range(0, len(order), 256):
            idx = order[start:start + 256]
            n = len(idx)
            work = np.zeros((n, 406))
            # The window model as the engine runs it: 16-bit weights, sums shifted down by 17.
            xw = windows(grids[idx]).astype(np.float64)  # n x 9 x 144
            feats = np.floor(xw @ np.round(wparam).T / 2.0 ** 17).reshape(n, 144)
            turn = int(rng.integers(4))
            work[:, :144] = rotate(feats, turn)
            cache = []
            for li, (i0, fan, rows, stride, length, o0, neurons, off, b, a) in enumerate(BLOCK_RECORDS):
                bias = 1 << a
                x = np.concatenate([np.full((n, 1), float(bias))] +
                                   [work[:, i0 + k * stride:i0 + k * stride + length] for k in range(rows)], axis=1)
                w = np.round(params[li])
                z = x @ w.T / 2.0 ** (a + b) / 1.0
                y = 4096.0 / (1.0 + np.exp(-z))
                work[:, o0:o0 + neurons] = y
                cache.append((x, y))
            out = work[:, 404:406] / 4096.0
            # Cross-entropy through the sigmoid, hand blocks weighted up.
            grad_out = (out - target[idx]) * weight[idx][:, None] / n
            gwork = np.zeros((n, 406))
            gwork[:, 404:406] = grad_out * 4096.0 / 4096.0
            grads = [None] * len(params)
            for li in range(len(BLOCK_RECORDS) - 1, -1, -1):
                (i0, fan, rows, stride, length, o0, neurons, off, b, a) = BLOCK_RECORDS[li]
                x, y = cache[li]
                gy = gwork[:, o0:o0 + neurons]
                if li == len(BLOCK_RECORDS) - 1:
                    gz = grad_out  # d loss / d z for the output sigmoids
                else:
                    gz = gy * y * (1 - y / 4096.0)
                scale = 1.0 / 2.0 ** (a + b)
                grads[li] = gz.T @ x * scale
                gx = gz @ (np.round(params[li]) * scale)
                for k in range(rows):
                    gwork[:, i0 + k * stride:i0 + k * stride + length] += gx[:, 1 + k * length:1 + (k + 1) * length]
            gfeat = unrotate(gwork[:, :144], turn).reshape(n, 9, 16)
            gw = np.einsum("nck,ncp->kp", gfeat, xw) / 2.0 ** 17
            step += 1
            wm = 0.9 * wm + 0.1 * gw
            wv = 0.999 * wv + 0.001 * gw * gw
            wparam -= WINDOW_LR * lr * (wm / (1 - 0.9 ** step)) / (np.sqrt(wv / (1 - 0.999 ** step)) + 1e-12)
            np.clip(wparam, -32767, 32767, out=wparam)
            for li, g in enumerate(grads):
                m[li] = 0.9 * m[li] + 0.1 * g
                v[li] = 0.999 * v[li] + 0.001 * g * g
                mh, vh = m[li] / (1 - 0.9 ** step), v[li] / (1 - 0.999 ** step)
                params[li] -= lr * mh / (np.sqrt(vh) + 1e-12)
                fan = BLOCK_RECORDS[li][1]
                limit = LOCAL_LIMIT if fan == 16 else HIDDEN_LIMIT
                np.clip(params[li], -limit, limit, out=params[li])
        lr *= 0.7
        print("epoch %d done" % epoch, flush=True)
    weights = np.zeros(9702, np.int64)
    for li, rec in enumerate(BLOCK_RECORDS):
        off, neurons, fan = rec[7], rec[6], rec[1]
        weights[off:off + neurons * (fan + 1)] = np.round(params[li]).ravel()
    return np.round(wparam).astype(np.int64), weights


def weighted_accuracy(pred, labels, pixels):
    right = pixels[pred == labels].sum()
    return 100.0 * right / pixels.sum()


def run(features, here, blob, write_blobs):
    started = time.time()
    needed = [FONTS / f for f in HAND_TRAIN + HAND_HELD + MACHINE_TRAIN + MACHINE_HELD] + [DIGITS]
    missing = [str(f) for f in needed if not f.is_file()]
    if missing:
        sys.exit("missing material (install the packages that README.md names): " + ", ".join(missing))
    rng = random.Random(2626)
    with tempfile.TemporaryDirectory() as tmp:
        data, sources = material(features, Path(tmp), rng)
    pix_t, grid_t, lab_t, _ = data["train"]
    pix_h, grid_h, lab_h, src_h = data["held"]
    grid_t, grid_h = grid_t.astype(np.int64), grid_h.astype(np.int64)
    print("blocks: %d training, %d held out" % (len(lab_t), len(lab_h)), flush=True)
    ww, weights = train_models(grid_t.astype(np.uint8), window_weights(grid_t), lab_t, 2627)
    f_t, f_h = window_features(grid_t, ww), window_features(grid_h, ww)
    del grid_t
    acc_t = weighted_accuracy(evaluate(f_t, weights), lab_t, pix_t)
    pred_h = evaluate(f_h, weights)
    acc_h = weighted_accuracy(pred_h, lab_h, pix_h)
    window = blob([2304, 144, 12, 1, 12, 16, 16, 1, 1, 160, 144], b"\x00",
                  [(0, 144, 1, 144, 144, 144, 16, 0, 15, 0)], [int(x) for x in ww.ravel()])
    block = blob([9702, 144, 16, 3, 3, 2, 2, 1, 1, 406, 404], b"HM\x00", BLOCK_RECORDS,
                 [int(x) for x in weights])
    write_blobs(window, block, "trained")
    # A small held-out set of grids for the CI test: label byte, pixel count, grid.
    # Half hand, half machine print, so that the test weighs both classes.
    order = np.random.default_rng(2628).permutation(len(lab_h))
    pick = np.concatenate([order[lab_h[order] == c][:300] for c in (0, 1)])
    with open(here / "heldout.bin", "wb") as out:
        for k in sorted(pick):
            out.write(struct.pack("<Bi", int(lab_h[k]), int(pix_h[k])) + bytes(grid_h[k].astype(np.uint8)))
    sub = weighted_accuracy(pred_h[sorted(pick)], lab_h[sorted(pick)], pix_h[sorted(pick)])
    per_class = {name: weighted_accuracy(pred_h[lab_h == c], lab_h[lab_h == c], pix_h[lab_h == c])
                 for c, name in ((0, "hand"), (1, "machine"))}
    report = [
        "# HandPrintSense model evaluation (written by train.py --train)",
        "",
        "training blocks: %d (hand %d, machine %d); held-out blocks: %d (hand %d, machine %d)" % (
            len(lab_t), (lab_t == 0).sum(), (lab_t == 1).sum(), len(lab_h), (lab_h == 0).sum(), (lab_h == 1).sum()),
        "blocks in the right class, weighted by ink pixels, integer forward pass with four quarter turns:",
        "- training material: %.2f %%" % acc_t,
        "- held-out material: %.2f %% (hand %.2f %%, machine %.2f %%)" % (acc_h, per_class["hand"], per_class["machine"]),
        "- committed held-out grids (heldout.bin, %d blocks): %.2f %%" % (len(pick), sub),
        "",
        "held-out blocks per source, share of the ink in the right class (before the relabelling of the",
        "detector; whole pages through the detector: evaluate_pages.py):",
    ] + ["- %s (%s): %.2f %% of %d blocks" % (
        name, "hand" if lab_h[src_h == k][0] == 0 else "machine",
        weighted_accuracy(pred_h[src_h == k], lab_h[src_h == k], pix_h[src_h == k]), (src_h == k).sum())
        for k, name in enumerate(sources) if (src_h == k).any()] + [
        "",
        "run time: %.0f s" % (time.time() - started),
    ]
    (here / "report.md").write_text("\n".join(report) + "\n")
    print("\n".join(report))

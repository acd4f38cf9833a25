"""Makes the seven built-in orientation models.

    /usr/bin/python3 pageprep/orientation/training/train.py build/bin/orientation_tool
        [--pageprep build/bin/pageprep] [--out DIR] [--cache FILE]

(--out writes the blobs and the report to DIR instead of models/ and here;
--cache keeps the patches in FILE and reads them from it on a rerun.)

The training pages take the road pages take in use (road.py): text pages of
every script (material.py) and, for Latin, documentation pages Debian ships,
grey at 150-400 dpi with scanner-like skew, blur and noise, made bitonal by
our own conversion (pageprep, defaults or automatic mode), then cut into
patches by the stage's own filters and renderer (orientation_tool patches),
each page in its four quarter turns, labelled with the turns that make it
upright. The feature model is made, not trained: sixteen 12 x 12 filters
from the second moments of upright windows, split into parts odd (filters 0,
1, 4, 5) and even (2, 3, 6, 7) under a half turn, filters 8-15 the quarter
turns of 0-7, so that turning the features with the engine's quarter-turn
rule matches turning the patch. Each script classifier is trained in the
engine's integer parametrisation (weights are the 16-bit values, each sum is
scaled by 2^-(shift A + shift B), rounded weights in the forward pass with
straight-through gradients, clamped so that no 32-bit sum can wrap), on its
own script's patches in all four turns and on other scripts' patches of the
same road with all four targets 0, so that it stays silent on foreign text.
Fixed seeds per page and per model, one thread per process, results taken
in page order: a rerun writes the same blobs, in any number of processes.
The held-out fonts give the figures of report.md (integer forward pass, two
averaged evaluations as the stage runs them, and the float model for
comparison).
"""
import os

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import concurrent.futures  # noqa: E402
import multiprocessing  # noqa: E402
import random  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402
from pathlib import Path  # noqa: E402

import numpy as np  # noqa: E402

import material  # noqa: E402
import netblobs  # noqa: E402
import realtext  # noqa: E402
import road  # noqa: E402

HERE = Path(__file__).resolve().parent
MODELS = HERE.parent / "models"
SHIFT_B = (9, 10, 10)
RECORDS = netblobs.classifier_records(SHIFT_B)
LOCAL_LIMIT, HIDDEN_LIMIT = 8000, 6000
# The resolutions pages are scanned at; the road's pages cycle through them.
TRAIN_DPIS = (150, 200, 300, 400)
HELD_DPIS = (200, 300)
# Text pages (material.py) per script, through the road; Arabic words are
# joined letters, so fewer components pass the filters a page.
TEXT_PAGES = {"latin": 32, "chinese_japanese": 28, "korean": 28, "cyrillic": 28, "greek": 28, "arabic": 64}
# Documentation pages (road.TRAINING_PDFS) for Latin, the script of most
# pages the stage sees.
PDF_PAGES = 64
# Manual pages of real text per script (realtext.py: catalogues and manual
# pages, headings, lists, code, tables, mixed Latin), through the road. They
# train their own script's model (not the Latin one, which stays trained on
# the text and document pages) and are foreign text for the other non-Latin
# models, beside the text pages: a model that never saw real pages of
# another script voted on them (the Arabic model won Korean and Chinese
# manual pages). The Latin model's foreign text stays the text pages.
MANUAL_PAGES = {"latin": 16, "chinese_japanese": 40, "korean": 32, "cyrillic": 16, "greek": 40, "arabic": 48}
MANUAL_INCHES = (6.5, 5.0)
HELD_PAGES_PER_SCRIPT = 4
PATCHES_PER_PAGE = 700
# Share of foreign patches in a script model's training, per own patch:
# Latin text, which every model meets most, and each other script.
FOREIGN_LATIN_SHARE, FOREIGN_OTHER_SHARE = 1.0, 1.0
# Foreign patches a model sees more than once, (model, script): times. Arabic
# words are joined letters that pass as complex components, which the Korean
# model judges, and the road gives fewer Arabic patches than Korean ones (a
# share of 1.0 takes them all, about 0.6 of the model's own): once each, the
# Korean model still cast unanimous votes on Arabic pages and won them.
# With the manual pages in its own and foreign material the Korean model
# sees fewer random-letter Greek text pages per own patch than before and won
# half-turned ones with unanimous votes: it sees the Greek patches three times.
FOREIGN_REPEATS = {("korean", "arabic"): 2, ("korean", "greek"): 3}
# A model's own text-page patches seen more than once: beside the manual
# pages the Arabic model grew weaker on the text pages (a page went to the
# Latin model's eight votes); twice restores their weight.
OWN_TEXT_REPEATS = {"arabic": 2}
WORKERS = 4


def cut(tool, ink, dpi, workdir, name, seed):
    """The stage's patches of a page in its four quarter turns, at most
    PATCHES_PER_PAGE a turn (a seeded pick, kept in page order)."""
    pbm, out = workdir / (name + ".pbm"), workdir / (name + ".bin")
    material.write_pbm(pbm, ink)
    subprocess.run([str(tool), "patches", "--dpi", str(dpi), str(pbm), str(out)], check=True)
    raw = np.frombuffer(out.read_bytes(), np.uint8).reshape(-1, 578)
    pbm.unlink()
    out.unlink()
    if len(raw) > 4 * PATCHES_PER_PAGE:
        pick = np.random.default_rng(seed).permutation(len(raw))[:4 * PATCHES_PER_PAGE]
        raw = raw[np.sort(pick)]
    return raw


def pdf_pages():
    """(document, page) of the training documents, the pages of each spread
    evenly and the documents taken in turn, PDF_PAGES in all."""
    per_doc = []
    with tempfile.TemporaryDirectory() as tmp:
        for pdf in road.TRAINING_PDFS:
            n = road.pdf_page_count(road.plain_pdf(pdf, tmp))
            per_doc.append([(pdf, p) for p in range(2, n + 1)])
    out, i = [], 0
    while len(out) < PDF_PAGES:
        doc = per_doc[i % len(per_doc)]
        k = i // len(per_doc)
        step = max(1, len(doc) // (PDF_PAGES // len(per_doc) + 1))
        if k * step < len(doc):
            out.append(doc[(k * step + i) % len(doc)])
        i += 1
    return out


def road_page(job):
    """One training page through the road: its patches (n x 578 bytes)."""
    tool, pageprep, tmp, script, index, dpi, source, seed = job
    rng = random.Random(seed)
    work = Path(tmp) / ("%s_%d" % (script, index))
    work.mkdir()
    if source is None:
        fonts = material.road_fonts(script)
        grey = np.asarray(material.render_text(script, fonts[index % len(fonts)], dpi, rng), np.uint8)
        skew = 1.5
    elif source == MANUAL:
        fonts = realtext.FONTS[script]
        grey = np.asarray(realtext.render_manual(script, fonts[index % len(fonts)], dpi, rng, False,
                                                 *MANUAL_INCHES), np.uint8)
        skew = 1.0
    else:
        grey = road.pdf_page_grey(road.plain_pdf(source[0], work), source[1], dpi, work)
        skew = 1.0
    grey = road.scan(grey, dpi, rng, skew)
    mode = ("default", "auto")[index % 2]
    ink = road.binarize(pageprep, [grey], dpi, mode, work, "page")[0]
    raw = cut(tool, ink, dpi, work, "page", rng.randrange(1 << 30)) if ink is not None else \
        np.zeros((0, 578), np.uint8)
    shutil.rmtree(work)
    return raw


def held_page(job):
    """One held-out page (held-out fonts and texts, thresholded as before)."""
    tool, tmp, script, index, seed = job
    rng = random.Random(seed)
    work = Path(tmp) / ("held_%s_%d" % (script, index))
    work.mkdir()
    dpi = HELD_DPIS[index % 2]
    fonts = material.fonts(script, True)
    ink = material.render_page(script, fonts[index % len(fonts)], dpi, rng, True)
    raw = cut(tool, ink, dpi, work, "page", rng.randrange(1 << 30))
    shutil.rmtree(work)
    return raw


def page_seed(seed, script, index):
    return seed * 1000003 + material.SCRIPTS.index(script) * 10007 + index


# The source of a manual page job (other jobs: None for a text page, or a
# (document, page) pair).
MANUAL = "manual"


def by_script(jobs, results, manual=False):
    """Patches per script of the text and document pages, or (manual) of the
    manual pages."""
    data = {}
    for script in material.SCRIPTS:
        raw = np.concatenate([np.zeros((0, 578), np.uint8)] +
                             [r for j, r in zip(jobs, results) if j[0] == script and (j[-1] == MANUAL) == manual])
        data[script] = (raw[:, 0].astype(np.int64), raw[:, 1].astype(np.int64), raw[:, 2:])
    return data


def collect(tool, pageprep, tmp, pool):
    """Training patches per script: (labels, complex flags, fields)."""
    jobs = []
    for script in material.SCRIPTS:
        for p in range(TEXT_PAGES[script]):
            jobs.append((script, p, TRAIN_DPIS[p % len(TRAIN_DPIS)], None))
    for p, source in enumerate(pdf_pages()):
        jobs.append(("latin", TEXT_PAGES["latin"] + p, TRAIN_DPIS[p % len(TRAIN_DPIS)], source))
    for script in material.SCRIPTS:
        for p in range(MANUAL_PAGES[script]):
            jobs.append((script, 5000 + p, TRAIN_DPIS[p % len(TRAIN_DPIS)], MANUAL))
    results = list(pool.map(road_page, [(tool, pageprep, tmp, s, i, d, src, page_seed(1901, s, i))
                                        for s, i, d, src in jobs]))
    data, manual = by_script(jobs, results), by_script(jobs, results, True)
    for script in material.SCRIPTS:
        print("training %s: %d patches, %d of manual pages" % (script, len(data[script][0]), len(manual[script][0])),
              flush=True)
    return data, manual


def collect_held(tool, tmp, pool):
    jobs = [(s, p) for s in material.SCRIPTS for p in range(HELD_PAGES_PER_SCRIPT)]
    results = list(pool.map(held_page, [(tool, tmp, s, p, page_seed(1902, s, p)) for s, p in jobs]))
    return by_script(jobs, results)


# --- feature model -----------------------------------------------------------

def half_turn(w):
    return w.reshape(-1, 12, 12)[:, ::-1, ::-1].reshape(len(w), 144)


def quarter_turn(w):
    """Each 12 x 12 filter turned a quarter clockwise: new[y][x] = old[11 - x][y]."""
    g = w.reshape(-1, 12, 12)
    return np.rot90(g, k=-1, axes=(1, 2)).reshape(len(w), 144)


def pick_filters(cov, count):
    """`count` directions of largest variance whose quarter turns are new."""
    vals, vecs = np.linalg.eigh(cov)
    chosen = []
    for v in vecs[:, ::-1].T:
        basis = chosen + [quarter_turn(c[None])[0] for c in chosen]
        r = v.copy()
        if basis:
            q, _ = np.linalg.qr(np.array(basis).T)
            r = v - q @ (q.T @ v)
        if np.linalg.norm(r) > 0.5:
            chosen.append(r / np.linalg.norm(r))
        if len(chosen) == count:
            break
    return chosen


def feature_filters(fields, labels):
    w = netblobs.windows(fields[labels == 0]).reshape(-1, 144).astype(np.float64)
    w = w[np.random.default_rng(31).permutation(len(w))[:60000]]
    odd, even = (w - half_turn(w)) / 2, (w + half_turn(w)) / 2
    fo = pick_filters(odd.T @ odd / len(w), 4)
    fe = pick_filters(even.T @ even / len(w), 4)
    base = np.array([fo[0], fo[1], fe[0], fe[1], fo[2], fo[3], fe[2], fe[3]])
    # Exact parity after rounding: build the odd and even filters from half of
    # their pixels (the other half mirrored).
    base = base * np.sign(base.sum(axis=1, keepdims=True) + base[:, :1] + 1e-9)
    proj = np.abs(w @ base.T).max(axis=0)
    scale = np.minimum(3000 * (1 << 17) / np.maximum(proj, 1e-9), 32767 / np.abs(base).max(axis=1))
    base = np.round(base * scale[:, None]).astype(np.int64)
    sign = np.array([-1, -1, 1, 1, -1, -1, 1, 1])[:, None]
    flat = base.reshape(8, 144)
    # Make the half-turn symmetry exact in integers.
    mirrored = half_turn(flat)
    upper = np.arange(144) < 72
    flat = np.where(upper, flat, sign * mirrored)
    return np.concatenate([flat, quarter_turn(flat)]).astype(np.int64)


# --- classifiers --------------------------------------------------------------

def train_classifier(f, labels, seed, epochs=6):
    """f: n x 144 features; labels 0-3, or -1 for foreign text (all targets 0)."""
    rng = np.random.default_rng(seed)
    rms_feature = float(np.sqrt((f.astype(np.float64) ** 2).mean())) + 1.0
    params = []
    for (i0, fan, rows, stride, length, o0, neurons, off, b, a) in RECORDS:
        rms = rms_feature if fan == 16 else 2400.0
        std = 2.0 ** (a + b) / (np.sqrt(fan) * rms)
        params.append(rng.normal(0, std, (neurons, fan + 1)))
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    data = f.astype(np.float64)
    step, lr = 0, 30.0
    for epoch in range(epochs):
        order = rng.permutation(len(data))
        for start in range(0, len(order), 256):
            idx = order[start:start + 256]
            n = len(idx)
            turn = int(rng.integers(4))
            x0 = netblobs.rotate(data[idx], turn)
            lab = labels[idx]
            target = np.zeros((n, 4))
            own = lab >= 0
            target[own, (lab[own] + turn) % 4] = 1.0
            work = np.zeros((n, 408))
            work[:, :144] = x0
            cache = []
            for li, (i0, fan, rows, stride, length, o0, neurons, off, b, a) in enumerate(RECORDS):
                x = np.concatenate([np.full((n, 1), float(1 << a))] +
                                   [work[:, i0 + k * stride:i0 + k * stride + length] for k in range(rows)], axis=1)
                w = np.round(params[li])
                z = np.clip(x @ w.T / 2.0 ** (a + b), -30, 30)
                y = 4096.0 / (1.0 + np.exp(-z))
                work[:, o0:o0 + neurons] = y
                cache.append((x, y))
            out = work[:, 404:408] / 4096.0
            grad_z_out = (out - target) / n
            gwork = np.zeros((n, 408))
            grads = [None] * len(params)
            for li in range(len(RECORDS) - 1, -1, -1):
                (i0, fan, rows, stride, length, o0, neurons, off, b, a) = RECORDS[li]
                x, y = cache[li]
                if li == len(RECORDS) - 1:
                    gz = grad_z_out
                else:
                    gz = gwork[:, o0:o0 + neurons] * y * (1 - y / 4096.0)
                scale = 1.0 / 2.0 ** (a + b)
                grads[li] = gz.T @ x * scale
                if li >= 9:
                    gx = gz @ (np.round(params[li]) * scale)
                    for k in range(rows):
                        gwork[:, i0 + k * stride:i0 + k * stride + length] += gx[:, 1 + k * length:1 + (k + 1) * length]
            step += 1
            for li, g in enumerate(grads):
                m[li] = 0.9 * m[li] + 0.1 * g
                v[li] = 0.999 * v[li] + 0.001 * g * g
                mh, vh = m[li] / (1 - 0.9 ** step), v[li] / (1 - 0.999 ** step)
                params[li] -= lr * mh / (np.sqrt(vh) + 1e-12)
                limit = LOCAL_LIMIT if RECORDS[li][1] == 16 else HIDDEN_LIMIT
                np.clip(params[li], -limit, limit, out=params[li])
        lr *= 0.6
    weights = np.zeros(9864, np.int64)
    for li, rec in enumerate(RECORDS):
        off, neurons, fan = rec[7], rec[6], rec[1]
        weights[off:off + neurons * (fan + 1)] = np.round(params[li]).ravel()
    return weights, params


def scores_float(f, params, evaluations=2):
    total = np.zeros((len(f), 4))
    for j in range(evaluations):
        x0 = netblobs.rotate(f.astype(np.float64), j)
        work = np.zeros((len(f), 408))
        work[:, :144] = x0
        for li, (i0, fan, rows, stride, length, o0, neurons, off, b, a) in enumerate(RECORDS):
            x = np.concatenate([np.full((len(f), 1), float(1 << a))] +
                               [work[:, i0 + k * stride:i0 + k * stride + length] for k in range(rows)], axis=1)
            z = np.clip(x @ params[li].T / 2.0 ** (a + b), -30, 30)
            work[:, o0:o0 + neurons] = 4096.0 / (1.0 + np.exp(-z))
        out = work[:, 404:408] / 4096.0
        total += out[:, [(j + k) % 4 for k in range(4)]]
    return total / evaluations


def component_figures(scores, labels, threshold):
    """Share right among all components, and share of voting components
    (margin x 100 >= threshold) that vote right."""
    best = scores.argmax(axis=1)
    srt = np.sort(scores, axis=1)
    votes = (srt[:, 3] - srt[:, 2]) * 100 >= threshold
    right = best == labels
    return 100.0 * right.mean(), 100.0 * votes.mean(), 100.0 * (right & votes).sum() / max(votes.sum(), 1)


THRESHOLDS = {"latin": 57, "chinese_japanese": 77, "korean": 57, "cyrillic": 57, "greek": 57, "arabic": 72}
COMPLEX_MODELS = {"chinese_japanese", "korean"}


# The --cache file, or None.
CACHE = None


def gather(tool, pageprep):
    """Training patches (text and document pages, manual pages) and held-out
    patches; with --cache FILE they are kept in FILE and read from it on the
    next run (for trying training settings)."""
    cache = CACHE
    parts = ("train", "manual", "held")
    if cache and Path(cache).exists():
        z = np.load(cache)
        return tuple({s: (z["%s_%s_l" % (part, s)], z["%s_%s_c" % (part, s)], z["%s_%s_f" % (part, s)])
                      for s in material.SCRIPTS} for part in parts)
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ProcessPoolExecutor(WORKERS) as pool:
        train, manual = collect(tool, pageprep, tmp, pool)
        held = collect_held(tool, tmp, pool)
    if cache:
        np.savez(cache, **{"%s_%s_%s" % (part, s, k): d[s][i] for part, d in zip(parts, (train, manual, held))
                           for s in material.SCRIPTS for i, k in enumerate("lcf")})
    return train, manual, held


# Features of every script's training patches, and of its manual pages, set
# before the training processes start (they inherit them).
FEATS = {}
MANUAL_FEATS = {}


def usable(script, feats):
    """The patches of `feats` (features, labels, complex flags) that the
    model of `script` judges: all for the complex models, else the simple
    components."""
    return np.ones(len(feats[1]), bool) if script in COMPLEX_MODELS else feats[2] == 0


def training_set(si):
    """A script model's training patches: its own script in all turns, and
    foreign text (labels -1) drawn from the other scripts' patches. The Latin
    model reads the text and document pages only."""
    script = material.SCRIPTS[si]
    keep = usable(script, FEATS[script])
    repeats = OWN_TEXT_REPEATS.get(script, 1)
    own = [np.tile(FEATS[script][0][keep], (repeats, 1))]
    own_labels = [np.tile(FEATS[script][1][keep], repeats)]
    sources = (FEATS,) if script == "latin" else (FEATS, MANUAL_FEATS)
    if script != "latin":
        m_keep = usable(script, MANUAL_FEATS[script])
        own.append(MANUAL_FEATS[script][0][m_keep])
        own_labels.append(MANUAL_FEATS[script][1][m_keep])
    own_f, own_l = np.concatenate(own), np.concatenate(own_labels)
    rng = np.random.default_rng(77 + si)
    foreign = []
    for other in material.SCRIPTS:
        if other == script:
            continue
        fo = np.concatenate([d[other][0][usable(script, d[other])] for d in sources])
        share = FOREIGN_LATIN_SHARE if other == "latin" else FOREIGN_OTHER_SHARE
        picked = fo[rng.permutation(len(fo))[:int(len(own_f) * share)]]
        foreign.append(np.tile(picked, (FOREIGN_REPEATS.get((script, other), 1), 1)))
    foreign = np.concatenate(foreign)
    return np.concatenate([own_f, foreign]), np.concatenate([own_l, -np.ones(len(foreign), np.int64)])


def train_script(si):
    f, lab = training_set(si)
    weights, params = train_classifier(f, lab, 1000 + si)
    return len(f), weights, params


def main():
    parser = material.command_line(__doc__)
    parser.add_argument("--pageprep", metavar="PROGRAM",
                        help="the pageprep program that makes the pages bitonal (default: beside the tool)")
    parser.add_argument("--out", metavar="DIR", help="write the blobs and report.md into DIR (default: the models folder)")
    parser.add_argument("--cache", metavar="FILE", help="keep the patches in FILE and read them from it on a rerun")
    parser.add_argument("--workers", type=int, default=4, help="processes (default 4; the blobs do not depend on it)")
    args = parser.parse_args()
    tool = args.tool
    pageprep = Path(args.pageprep or tool.parent / "pageprep").resolve()
    global MODELS, CACHE, WORKERS
    CACHE = args.cache
    WORKERS = args.workers
    if args.out:
        MODELS = Path(args.out).resolve()
    started = time.time()
    train, manual, held = gather(tool, pageprep)
    print("material: %.0f s" % (time.time() - started), flush=True)
    # The feature model comes from the text and document pages only (it is
    # general; the manual pages do not change it).
    all_fields = np.concatenate([train[s][2] for s in material.SCRIPTS])
    all_labels = np.concatenate([train[s][0] for s in material.SCRIPTS])
    filters = feature_filters(all_fields, all_labels)
    MODELS.mkdir(exist_ok=True)
    (MODELS / "features.blob").write_bytes(netblobs.feature_blob(filters))
    for s in material.SCRIPTS:
        FEATS[s] = (netblobs.window_features(train[s][2], filters), train[s][0], train[s][1])
        MANUAL_FEATS[s] = (netblobs.window_features(manual[s][2], filters), manual[s][0], manual[s][1])
    held_feats = {s: netblobs.window_features(held[s][2], filters) for s in material.SCRIPTS}
    with concurrent.futures.ProcessPoolExecutor(WORKERS, mp_context=multiprocessing.get_context("fork")) as pool:
        trained = list(pool.map(train_script, range(len(material.SCRIPTS))))
    report = ["# Orientation model evaluation (written by train.py)", "",
              "Held-out components (fonts not used in training), integer forward pass with the two "
              "averaged evaluations of the stage; float model in brackets.", "",
              "| model | training patches | held-out patches | best score right | voting | votes right |",
              "|---|---|---|---|---|---|"]
    for si, script in enumerate(material.SCRIPTS):
        count, weights, params = trained[si]
        (MODELS / (script + ".blob")).write_bytes(netblobs.classifier_blob(weights, SHIFT_B))
        h_labels, h_complex, _ = held[script]
        h_keep = np.ones(len(h_labels), bool) if script in COMPLEX_MODELS else h_complex == 0
        hf, hl = held_feats[script][h_keep], h_labels[h_keep]
        fi = component_figures(netblobs.scores_int(hf, weights, RECORDS), hl, THRESHOLDS[script])
        ff = component_figures(scores_float(hf, params), hl, THRESHOLDS[script])
        report.append("| %s | %d | %d | %.1f %% (%.1f) | %.1f %% (%.1f) | %.1f %% (%.1f) |" % (
            script, count, len(hl), fi[0], ff[0], fi[1], ff[1], fi[2], ff[2]))
        print(report[-1], flush=True)
    report += ["", "run time: %.0f s (%d processes)" % (time.time() - started, WORKERS)]
    (MODELS / "report.md" if args.out else HERE / "report.md").write_text("\n".join(report) + "\n")


if __name__ == "__main__":
    main()

"""What a result keeps of its page: its remaining skew, and how much of the
page's ink lies where a rotation of the page puts it.

The skew of a page image is the angle of its text lines: the ink pixels are
projected onto the vertical axis along a trial slope and the slope whose
profile is sharpest (largest sum of squared bins) wins, first over 0.1
degree steps, then 0.005 degree steps around the best, with a parabola
through the last three. The remaining skew of a result is its angle less
the upright page's (which is close to zero, but tables and figures can lean
the estimate a little).

The ink test maps the upright page's ink pixels by the rotation the result
shows (its remaining skew) and the shift that lays them best on the
result's ink (a cross-correlation at a quarter of the size, then a search
of a few pixels at full size). `kept` is the share of the page's ink that
falls on the result's ink (within 2 pixels); `edge_kept` is the smallest of
those shares over the outer bands of the page's ink (a line cut at an edge
shows there); `extra` is the share of the result's ink that no ink of the
page explains (a line written twice, black borders, noise).
"""
import numpy as np

INK = 128
TOLERANCE = 2  # pixels: the rotation's resampling and the bitonal cut move edges
EDGE_BAND = 0.03  # of the ink's extent: the band whose loss tells a cut edge
MAX_POINTS = 400000


def ink_mask(image):
    return image < INK


def _points(mask, rng=None):
    ys, xs = np.nonzero(mask)
    if len(xs) > MAX_POINTS:
        pick = (rng or np.random.default_rng(0)).choice(len(xs), MAX_POINTS, replace=False)
        xs, ys = xs[pick], ys[pick]
    return xs.astype(np.float64), ys.astype(np.float64)


def _profile_score(xs, ys, degrees):
    shifted = ys - xs * np.tan(np.radians(degrees))
    bins = np.bincount(np.rint(shifted - shifted.min()).astype(np.int64))
    return float(np.dot(bins.astype(np.float64), bins))


def line_angle(image, reach=5.0):
    """The angle of the text lines in degrees (positive: the lines fall to
    the right, y pointing down)."""
    xs, ys = _points(ink_mask(image))
    if len(xs) < 100:
        return 0.0
    coarse = np.arange(-reach, reach + 1e-9, 0.1)
    best = coarse[int(np.argmax([_profile_score(xs, ys, a) for a in coarse]))]
    fine = np.arange(best - 0.15, best + 0.15 + 1e-9, 0.005)
    scores = np.array([_profile_score(xs, ys, a) for a in fine])
    i = int(np.argmax(scores))
    if 0 < i < len(fine) - 1:
        y0, y1, y2 = scores[i - 1], scores[i], scores[i + 1]
        denominator = y0 - 2 * y1 + y2
        if denominator != 0:
            return float(fine[i] + 0.5 * (y0 - y2) / denominator * 0.005)
    return float(fine[i])


def _dilated(mask, reach):
    out = mask.copy()
    for axis in (0, 1):
        grown = out.copy()
        for k in range(1, reach + 1):
            grown[tuple(slice(k, None) if a == axis else slice(None) for a in (0, 1))] |= \
                out[tuple(slice(None, -k) if a == axis else slice(None) for a in (0, 1))]
            grown[tuple(slice(None, -k) if a == axis else slice(None) for a in (0, 1))] |= \
                out[tuple(slice(k, None) if a == axis else slice(None) for a in (0, 1))]
        out = grown
    return out


def _rotated(xs, ys, degrees):
    r = np.radians(degrees)
    return xs * np.cos(r) - ys * np.sin(r), xs * np.sin(r) + ys * np.cos(r)


def _density(xs, ys, shape, scale):
    grid = np.zeros((shape[0] // scale + 1, shape[1] // scale + 1), np.float64)
    ok = (xs >= 0) & (ys >= 0) & (xs < shape[1]) & (ys < shape[0])
    np.add.at(grid, ((ys[ok] // scale).astype(np.int64), (xs[ok] // scale).astype(np.int64)), 1.0)
    return grid


def _coarse_shift(px, py, result_mask, scale=4):
    """The shift laying the mapped page points on the result's ink, to the
    nearest `scale` pixels, by a cross-correlation of the two densities."""
    h, w = result_mask.shape
    px0, py0 = px - px.min(), py - py.min()
    size = (max(h, int(py0.max()) + 1) * 2, max(w, int(px0.max()) + 1) * 2)
    a = _density(px0, py0, size, scale)
    ry, rx = np.nonzero(result_mask)
    b = _density(rx.astype(np.float64), ry.astype(np.float64), size, scale)
    corr = np.fft.irfft2(np.fft.rfft2(b) * np.conj(np.fft.rfft2(a)), s=b.shape)
    iy, ix = np.unravel_index(int(np.argmax(corr)), corr.shape)
    if iy > corr.shape[0] // 2:
        iy -= corr.shape[0]
    if ix > corr.shape[1] // 2:
        ix -= corr.shape[1]
    return ix * scale - px.min(), iy * scale - py.min()


def _hits(px, py, near):
    h, w = near.shape
    x, y = np.rint(px).astype(np.int64), np.rint(py).astype(np.int64)
    inside = (x >= 0) & (y >= 0) & (x < w) & (y < h)
    hit = np.zeros(len(px), bool)
    hit[inside] = near[y[inside], x[inside]]
    return hit


def ink_kept(page, result, residual):
    """kept, edge_kept and extra (see the header) of a result whose text
    lines lean by `residual` degrees against the upright page."""
    page_mask, result_mask = ink_mask(page), ink_mask(result)
    xs, ys = _points(page_mask)
    if len(xs) == 0:
        return 1.0, 1.0, 0.0
    px, py = _rotated(xs, ys, residual)
    dx, dy = _coarse_shift(px, py, result_mask)
    near = _dilated(result_mask, TOLERANCE)
    best = None
    for sy in range(-6, 7):
        for sx in range(-6, 7):
            n = int(_hits(px + dx + sx, py + dy + sy, near).sum())
            if best is None or n > best[0]:
                best = (n, sx, sy)
    px, py = px + dx + best[1], py + dy + best[2]
    hit = _hits(px, py, near)
    kept = float(hit.mean())
    x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
    bands = [xs < x0 + EDGE_BAND * (x1 - x0), xs > x1 - EDGE_BAND * (x1 - x0),
             ys < y0 + EDGE_BAND * (y1 - y0), ys > y1 - EDGE_BAND * (y1 - y0)]
    edge_kept = min(float(hit[b].mean()) for b in bands if b.any())
    mapped = np.zeros(result_mask.shape, bool)
    x, y = np.rint(px).astype(np.int64), np.rint(py).astype(np.int64)
    inside = (x >= 0) & (y >= 0) & (x < mapped.shape[1]) & (y < mapped.shape[0])
    mapped[y[inside], x[inside]] = True
    explained = _dilated(mapped, TOLERANCE + 1)
    total = int(result_mask.sum())
    extra = float((result_mask & ~explained).sum()) / total if total else 0.0
    return kept, edge_kept, extra

// Alignment of the two sides of a sheet for the bleed-through check: block
// matching of the source side's dark content on the candidate side at
// quarter size, and the trimmed least-squares plane fits of the found
// displacements. See BlankPages.h.
//
// The plane fit keeps running sums of one group (label) of samples, solves
// the normal equations by Cramer's rule, drops the sample with the largest
// residual beyond the tolerance into the next group, and repeats until all
// residuals are within it. Groups 1 to 9 are fitted in turn, each to what
// the previous one rejected; the group keeping the most samples among those
// keeping at least 30 percent wins. Cost: O(m) per dropped sample.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pageprep/BlankPages.h"

namespace {

constexpr int32_t kLightMap = 255;
constexpr int32_t kDarkBelow = 128;
constexpr int32_t kPlaneModels = 9;
// Measured against all m samples, not the group at hand. The groups share no samples, so at most
// three can reach it.
constexpr int32_t kLeastKeptPercent = 30;

inline int32_t map_value(const image_record& map, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= map.width || y >= map.height) return kLightMap;
  return map.rows[y][x];
}

}  // namespace

double determinant_3x3(const double* m) {
  return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] - m[1] * m[3] * m[8] -
         m[0] * m[5] * m[7];
}

// On entry *c selects the model: within 0.1 of kPlaneThroughOrigin the plane has no intercept and
// *c is left alone, otherwise c is fitted too. Returns 0 with the outputs unchanged when the
// determinant is 0; samples on a single line give such a singular system.
int32_t solve_plane(const plane_sums& s, double* a, double* b, double* c) {
  if (std::fabs(*c - kPlaneThroughOrigin) >= 0.1) {
    const double n = s.n;
    const double m[9] = {s.xx, s.xy, s.x, s.xy, s.yy, s.y, s.x, s.y, n};
    const double det = determinant_3x3(m);
    if (det == 0) return 0;
    // The right-hand side (vx, vy, v) replaces one column of m in turn.
    const double ma[9] = {s.vx, s.xy, s.x, s.vy, s.yy, s.y, s.v, s.y, n};
    const double mb[9] = {s.xx, s.vx, s.x, s.xy, s.vy, s.y, s.x, s.v, n};
    const double mc[9] = {s.xx, s.xy, s.vx, s.xy, s.yy, s.vy, s.x, s.y, s.v};
    *a = determinant_3x3(ma) / det;
    *b = determinant_3x3(mb) / det;
    *c = determinant_3x3(mc) / det;
    return 1;
  }
  const double det2 = s.xx * s.yy - s.xy * s.xy;
  if (det2 == 0) return 0;
  *a = (s.yy * s.vx - s.xy * s.vy) / det2;
  *b = (s.xx * s.vy - s.xy * s.vx) / det2;
  return 1;
}

void sum_plane_records(int32_t label, const plane_sample* samples, int32_t m, plane_sums* s) {
  *s = plane_sums{};
  for (int32_t i = 0; i < m; ++i) {
    const plane_sample& p = samples[i];
    if (p.label != label) continue;
    ++s->n;
    s->x += p.x;
    s->y += p.y;
    s->v += p.v;
    s->xy += p.x * p.y;
    s->xx += p.x * p.x;
    s->yy += p.y * p.y;
    s->vx += p.v * p.x;
    s->vy += p.v * p.y;
  }
}

// Takes away what sum_plane_records added for this sample, so the two must change together. The
// samples come from integers, so this is exact while the sums stay below 2^53. Raising the label
// hands the sample to the next group.
void drop_plane_record(plane_sample* p, plane_sums* s) {
  --s->n;
  s->x -= p->x;
  s->y -= p->y;
  s->v -= p->v;
  s->xy -= p->x * p->y;
  s->xx -= p->x * p->x;
  s->yy -= p->y * p->y;
  s->vx -= p->v * p->x;
  s->vy -= p->v * p->y;
  ++p->label;
}

// Returns -1 when no residual exceeds the tolerance; one equal to it is accepted. c must be the
// real intercept, not the kPlaneThroughOrigin marker.
int32_t find_worst_plane_record(int32_t label, const plane_sample* samples, int32_t m, double a, double b, double c,
                                double tolerance) {
  int32_t worst = -1;
  double largest = tolerance;
  for (int32_t i = 0; i < m; ++i) {
    const plane_sample& p = samples[i];
    if (p.label != label) continue;
    const double residual = std::fabs(p.v - (a * p.x + b * p.y + c));
    if (residual > largest) {
      largest = residual;
      worst = i;
    }
  }
  return worst;
}

int32_t count_plane_records(int32_t label, const plane_sample* samples, int32_t m) {
  int32_t n = 0;
  for (int32_t i = 0; i < m; ++i) n += samples[i].label == label ? 1 : 0;
  return n;
}

// Returns the kept share of all m samples in percent, 45 of 60 giving 75, or 0 if the system is
// singular or fewer than least remain. After such a failure, samples already dropped stay in the
// next group and the others are not passed on. m must not be 0.
int32_t fit_plane_trimmed(int32_t label, plane_sample* samples, int32_t m, int32_t least, double tolerance, double* a,
                          double* b, double* c) {
  plane_sums sums;
  sum_plane_records(label, samples, m, &sums);
  if (sums.n < least) return 0;
  // solve_plane uses *c both as model switch and as output. Each round therefore restarts from
  // this value, or a fitted intercept near kPlaneThroughOrigin would switch the model.
  const double start = *c;
  for (;;) {
    *c = start;
    if (solve_plane(sums, a, b, c) == 0) return 0;
    // A fit through the origin has no intercept.
    const double intercept = std::fabs(start - kPlaneThroughOrigin) >= 0.1 ? *c : 0.0;
    const int32_t worst = find_worst_plane_record(label, samples, m, *a, *b, intercept, tolerance);
    if (worst < 0) {
      *c = intercept;
      break;
    }
    drop_plane_record(&samples[worst], &sums);
  }
  if (sums.n < least) return 0;
  return static_cast<int32_t>((int64_t{sums.n} * 100) / m);
}

// The groups must be taken in rising order, since group k + 1 is filled by what group k drops. On
// a tie the earlier group stays. Returns 0 with a, b and c untouched when no group qualifies.
int32_t fit_best_plane_model(plane_sample* samples, int32_t m, int32_t least, double tolerance, double* a, double* b,
                             double* c) {
  const double start = *c;
  int32_t best = -1;
  bool found = false;
  for (int32_t k = 1; k <= kPlaneModels; ++k) {
    double ka = 0, kb = 0, kc = start;
    const int32_t kept = fit_plane_trimmed(k, samples, m, least, tolerance, &ka, &kb, &kc);
    if (kept < kLeastKeptPercent) continue;
    const int32_t score = count_plane_records(k, samples, m);
    if (score > best) {
      best = score;
      *a = ka;
      *b = kb;
      *c = kc;
      found = true;
    }
  }
  return found ? 1 : 0;
}

// A return of 0 covers three outcomes: a fitted plane; a = b = 0 with the fallback shift when no
// group qualifies; and, for m or least below 3, a = b = 0 with *c as passed and *usable = 0.
// Without a fit, first and last are not written. -1 means out of memory.
int32_t fit_displacement_plane(const int32_t* xs, const int32_t* ys, const int32_t* values, int32_t m,
                               int32_t least, double tolerance, double* a, double* b, double* c, int32_t* first,
                               int32_t* last, int32_t* usable) {
  *usable = 1;
  *a = *b = 0;
  if (m < 3 || least < 3) {
    *usable = 0;
    return 0;
  }
  std::vector<plane_sample> samples;
  try {
    samples.resize(static_cast<size_t>(m));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  double sum = 0;
  for (int32_t i = 0; i < m; ++i) {
    samples[i] = {static_cast<double>(xs[i]), static_cast<double>(ys[i]), static_cast<double>(values[i]), 1};
    sum += values[i];
  }
  // Saved because the fallback may overwrite *c, while the fit still needs it as model switch.
  const double start = *c;
  // Fallback: the mean displacement, a pure shift.
  if (std::fabs(start - kPlaneThroughOrigin) >= 0.1) *c = sum / m;
  double fa = 0, fb = 0, fc = start;
  if (fit_best_plane_model(samples.data(), m, least, tolerance, &fa, &fb, &fc) == 1) {
    *a = fa;
    *b = fb;
    *c = fc;
    int32_t f = -1, l = -1;
    for (int32_t i = 0; i < m; ++i) {
      if (samples[i].label != 1) continue;
      if (f < 0) f = i;
      l = i;
    }
    *first = f;
    *last = l;
  }
  return 0;
}

// rx and ry are map resolutions. Width and height come out in half-size pixels, least_dark in map
// pixels, hence the two divisions by f. With 75 dpi, f = 2 and block_count = 300 it goes 150,
// 22500, 75, 37, 18.
block_geometry side_block_geometry(const blank_page_settings& s, int32_t rx, int32_t ry, int32_t f) {
  block_geometry g;
  const int64_t x = rx, y = ry;
  g.least_dark = static_cast<int32_t>(((((x * s.block_count * f) / 300) * y * f) / 300 / f) / f);
  g.width = static_cast<int32_t>((int64_t{s.block_width} * x * f) / 300);
  g.height = static_cast<int32_t>((int64_t{s.block_height} * y * f) / 300);
  return g;
}

// x, y, px and the shifts are in map pixels; look_distance, vertical_range, the edges in t and the
// stored results are in half-size pixels, and f converts between them.
int32_t match_side_blocks(image_record sm, image_record wm, const blank_page_settings& s, bleed_transform* t, int32_t f,
                          int32_t look_distance, int32_t vertical_range, int32_t n, int32_t* X, int32_t* Y,
                          int32_t* DX, int32_t* DY, int32_t* matches) {
  const block_geometry geo = side_block_geometry(s, sm.x_dpi, sm.y_dpi, f);
  const int32_t bw = geo.width, bh = geo.height;
  // Blocks of less than one map pixel (settings of 0 or less, or very low
  // resolutions) cannot be matched: the map stays the identity.
  const int32_t block_columns = bw / f, block_rows = bh / f;
  const int32_t vy = vertical_range / f, vx = std::max(0, look_distance / f);
  int32_t kept = 0;
  // Dark flags (0 or 1) of both maps for the counting search.
  std::vector<uint8_t> sdark, wdark;
  if (block_columns >= 1 && block_rows >= 1) {
    try {
      sdark.resize(static_cast<size_t>(sm.width) * sm.height);
      wdark.resize(static_cast<size_t>(wm.width) * wm.height);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    for (int32_t y = 0; y < sm.height; ++y)
      for (int32_t x = 0; x < sm.width; ++x) sdark[static_cast<size_t>(y) * sm.width + x] = sm.rows[y][x] < kDarkBelow;
    for (int32_t y = 0; y < wm.height; ++y)
      for (int32_t x = 0; x < wm.width; ++x) wdark[static_cast<size_t>(y) * wm.width + x] = wm.rows[y][x] < kDarkBelow;
  }
  if (block_columns >= 1 && block_rows >= 1) {
    // Leaves room for a block and its vertical search at the bottom. Sideways, blocks start from
    // one block width after xs0 and stop two before xs1.
    const int32_t y_end = sm.height - (bh + vertical_range) / f;
    const int32_t x_begin = (t->xs0 + bw) / f, x_end = (t->xs1 - 2 * bw) / f;
    const int32_t px_end = wm.width - (vertical_range + bw) / f;
    for (int32_t y = vy; y < y_end; y += block_rows) {
      for (int32_t x = x_begin; x < x_end; x += block_columns) {
        int32_t dark = 0;
        for (int32_t i = 0; i < block_rows && dark < geo.least_dark; ++i)
          for (int32_t j = 0; j < block_columns && dark < geo.least_dark; ++j)
            if (map_value(sm, x + j, y + i) < kDarkBelow) ++dark;
        if (dark < geo.least_dark) continue;
        // The expected column on the candidate: x = 100 with k = 1.015 and an offset of 6 gives
        // 101 + 3 = 104.
        const double guess = std::trunc(x * t->k);
        if (!(std::fabs(guess) < 1e9)) continue;
        const int32_t px = static_cast<int32_t>(guess) + t->offset / f;
        if (px < vy || px >= px_end) continue;
        int32_t best = -999999, best_dx = 0, best_dy = 0;
        // Whole block inside both maps: the score from counts of dark
        // pixels, +1 for equal, -1 for a dark source over light, 0 else,
        // is N - 2 (dark s) - (dark w) + 3 (both dark).
        const bool inside = x >= 0 && x + block_columns <= sm.width && y + block_rows <= sm.height &&
                            px - vx >= 0 && px + vx + block_columns <= wm.width && y - vy >= 0 &&
                            y + vy + block_rows <= wm.height;
        int32_t source_dark = 0;
        if (inside)
          for (int32_t i = 0; i < block_rows; ++i)
            for (int32_t j = 0; j < block_columns; ++j) source_dark += sdark[static_cast<size_t>(y + i) * sm.width + x + j];
        for (int32_t dy = -vy; dy <= vy; ++dy) {
          for (int32_t dx = -vx; dx <= vx; ++dx) {
            int32_t score = 0;
            if (inside) {
              int32_t both = 0, wdark_count = 0;
              for (int32_t i = 0; i < block_rows; ++i) {
                const uint8_t* sp = sdark.data() + static_cast<size_t>(y + i) * sm.width + x;
                const uint8_t* wp = wdark.data() + static_cast<size_t>(y + i + dy) * wm.width + px + dx;
                for (int32_t j = 0; j < block_columns; ++j) {
                  both += sp[j] & wp[j];
                  wdark_count += wp[j];
                }
              }
              score = block_columns * block_rows - 2 * source_dark - wdark_count + 3 * both;
            } else {
              for (int32_t i = 0; i < block_rows; ++i) {
                for (int32_t j = 0; j < block_columns; ++j) {
                  const bool sd = map_value(sm, x + j, y + i) < kDarkBelow;
                  const bool wd = map_value(wm, px + dx + j, y + i + dy) < kDarkBelow;
                  if (sd == wd) ++score;
                  else if (sd) --score;
                }
              }
            }
            if (score > best) {
              best = score;
              best_dx = dx;
              best_dy = dy;
            }
          }
        }
        // A best shift on the rim of the search may hide a better one beyond it, so the block is
        // dropped. If vx or vy is 0, each shift is on the rim and no block is kept. The test on n
        // guards the four arrays.
        if (best_dy == -vy || best_dy == vy || best_dx == -vx || best_dx == vx || kept >= n) continue;
        // Block centre in half-size pixels: x = 30, bw = 50 and f = 2 give 25 + 60 + 1 = 86.
        X[kept] = bw / 2 + x * f + f / 2;
        Y[kept] = bh / 2 + y * f + f / 2;
        // With x = 100, px = 104, best_dx = 1 and f = 2 this is 5 * 2 + 1 = 11.
        DX[kept] = (px - x + best_dx) * f + f / 2;
        DY[kept] = best_dy * f + f / 2;
        ++kept;
      }
    }
  }
  if (matches != nullptr) *matches = kept;
  // fit_displacement_plane needs at least 3 here, so 8 blocks have to match: 7 give 28 / 10 = 2.
  // With fewer, a, b and c stay 0 and the map becomes the identity.
  const int32_t least = (4 * kept) / 10;
  double a = 0, b = 0, c = 0;
  int32_t first = 0, last = 0, usable = 0;
  int32_t r = fit_displacement_plane(X, Y, DX, kept, least, 2.0, &a, &b, &c, &first, &last, &usable);
  if (r < 0) return r;
  // The fit describes a displacement, so the 1 adds the coordinate itself: x + a*x + b*y + c. In
  // the vertical fit it goes to e.
  t->a = a + 1;
  t->b = b;
  t->c = c;
  // c is also an input of the next fit, so the horizontal result must not stay in it.
  a = b = c = 0;
  r = fit_displacement_plane(X, Y, DY, kept, least, 2.0, &a, &b, &c, &first, &last, &usable);
  if (r < 0) return r;
  t->d = a;
  t->e = b + 1;
  t->f = c;
  return 0;
}

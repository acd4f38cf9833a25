// Circle fit and hole confidence: edge points from 64 rays cast from the
// candidate's centre, a circle template placed on them by a coarse-to-fine
// search, an axis-parallel ellipse refined by local search, and the
// confidence from the black share of the disc and the white share of the
// ring around it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pageprep/PunchHoles.h"
#include "pageprep/NumericConstants.h"

namespace {

struct ray_step {
  double c, s;
};

// Half-pixel steps of the 64 ray directions; built once, thread-safely.
const std::array<ray_step, 64>& ray_step_table() {
  static const std::array<ray_step, 64> table = [] {
    std::array<ray_step, 64> t{};
    for (int k = 0; k < 64; ++k) t[k] = {0.5 * std::cos(k * 0.0981747704375), 0.5 * std::sin(k * 0.0981747704375)};
    return t;
  }();
  return table;
}

struct edge_point {
  int32_t x, y, tag;
};

inline bool white_at(const image_record& image, int32_t x, int32_t y) {
  return (image.rows[y][x >> 3] & (0x80 >> (x & 7))) != 0;
}

bool is_excluded(const int32_t* excluded, int32_t x) {
  if (excluded == nullptr) return false;
  for (int i = 0; i < kExcludedColumns; ++i)
    if (excluded[i] >= 0 && excluded[i] == x) return true;
  return false;
}

int32_t collect_edge_points(const image_record& image, int32_t cy, int32_t cx, int32_t start, int32_t reach,
                            const int32_t* excluded, edge_point* points) {
  const int32_t W = image.width, H = image.height;
  int32_t n = 0;
  for (const ray_step& step : ray_step_table()) {
    const double ac = std::fabs(step.c), as = std::fabs(step.s);
    double x = cx + start * step.c, y = cy + start * step.s;
    int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    while (x >= 3 * ac) {
      if (!(x < W - 1 - 3 * ac && std::fabs(x - cx) < reach && y >= 3 * as && y < H - 1 - 3 * as &&
            std::fabs(y - cy) < reach))
        break;
      x += step.c;
      y += step.s;
      const int32_t nx = static_cast<int32_t>(x + 0.5), ny = static_cast<int32_t>(y + 0.5);
      if (nx == px && ny == py) continue;
      if (px >= 0 && py >= 0 && !white_at(image, px, py) && white_at(image, nx, ny) && !is_excluded(excluded, nx)) {
        points[n++] = {px, py, 1};
        break;
      }
      px = nx, py = ny;
    }
  }
  return n;
}

double point_distance(const edge_point& p, double cx, double cy, double rx, double ry, double tolerance) {
  if (p.tag != 1) return 0;
  const double dx = p.x - cx, dy = p.y - cy;
  if (dx == 0 && dy == 0) return tolerance;
  const double e = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
  const double g = e > 1 ? 1 - 1 / e : (e < 1 ? 1 / e - 1 : 0);
  return std::sqrt(dx * dx + dy * dy) * g;
}

// The tagged points seen from one centre: distances and the squared
// offsets over the radii rx - 1 .. rx + 1 and ry - 1 .. ry + 1, which the
// costs of the moves at that centre share.
struct centred_points {
  int32_t n = 0;
  double len[64];
  double qx[3][64], qy[3][64];
  bool at_centre[64];
};

void centre_points(int32_t n, const edge_point* points, double cx, double cy, int32_t rx, int32_t ry,
                   centred_points* c) {
  c->n = 0;
  double dxs[64], dys[64];
  for (int32_t i = 0; i < n; ++i) {
    if (points[i].tag != 1) continue;
    dxs[c->n] = points[i].x - cx, dys[c->n] = points[i].y - cy;
    ++c->n;
  }
  int32_t k = 0;
#if defined(__SSE2__)
  // Two points at a time, with the same operations as one at a time.
  const __m128d zero = _mm_setzero_pd();
  for (; k + 2 <= c->n; k += 2) {
    const __m128d dx = _mm_loadu_pd(dxs + k), dy = _mm_loadu_pd(dys + k);
    const __m128d centre = _mm_and_pd(_mm_cmpeq_pd(dx, zero), _mm_cmpeq_pd(dy, zero));
    c->at_centre[k] = dxs[k] == 0 && dys[k] == 0;
    c->at_centre[k + 1] = dxs[k + 1] == 0 && dys[k + 1] == 0;
    const __m128d len = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
    _mm_storeu_pd(c->len + k, _mm_andnot_pd(centre, len));
    for (int o = 0; o < 3; ++o) {
      const double a = rx + o - 1, b = ry + o - 1;
      if (a > 0) {
        const __m128d t = _mm_div_pd(dx, _mm_set1_pd(a));
        _mm_storeu_pd(c->qx[o] + k, _mm_mul_pd(t, t));
      } else {
        _mm_storeu_pd(c->qx[o] + k, zero);
      }
      if (b > 0) {
        const __m128d t = _mm_div_pd(dy, _mm_set1_pd(b));
        _mm_storeu_pd(c->qy[o] + k, _mm_mul_pd(t, t));
      } else {
        _mm_storeu_pd(c->qy[o] + k, zero);
      }
    }
  }
#endif
  for (; k < c->n; ++k) {
    const double dx = dxs[k], dy = dys[k];
    c->at_centre[k] = dx == 0 && dy == 0;
    c->len[k] = c->at_centre[k] ? 0 : std::sqrt(dx * dx + dy * dy);
    for (int o = 0; o < 3; ++o) {
      const double a = rx + o - 1, b = ry + o - 1;
      c->qx[o][k] = a > 0 ? (dx / a) * (dx / a) : 0;
      c->qy[o][k] = b > 0 ? (dy / b) * (dy / b) : 0;
    }
  }
}

// Cost of an ellipse (radii rx - 1 + ox, ry - 1 + oy): each tagged point's
// distance to it (point_distance), capped at the tolerance, and a charge for
// the ratio of the radii.
double centred_fit_cost(const centred_points& c, double tolerance, int ox, int oy, double rx, double ry) {
  double cost = 0;
  int32_t k = 0;
#if defined(__SSE2__)
  // Two points at a time: the distance factor |1 - 1 / e| is the same
  // number as the branches give (1 - 1 / e above 1, 1 / e - 1 below), the
  // sums are added in the points' order.
  const __m128d one = _mm_set1_pd(1.0), tol = _mm_set1_pd(tolerance);
  const __m128d sign = _mm_set1_pd(-0.0);
  for (; k + 2 <= c.n; k += 2) {
    const __m128d e = _mm_sqrt_pd(_mm_add_pd(_mm_loadu_pd(c.qx[ox] + k), _mm_loadu_pd(c.qy[oy] + k)));
    const __m128d g = _mm_andnot_pd(sign, _mm_sub_pd(one, _mm_div_pd(one, e)));
    __m128d d = _mm_mul_pd(_mm_loadu_pd(c.len + k), g);
    const __m128d centre = _mm_castsi128_pd(_mm_set_epi64x(c.at_centre[k + 1] ? -1 : 0, c.at_centre[k] ? -1 : 0));
    d = _mm_or_pd(_mm_and_pd(centre, tol), _mm_andnot_pd(centre, d));
    // std::min(d, tolerance): the tolerance where it is less than d.
    const __m128d less = _mm_cmplt_pd(tol, d);
    d = _mm_or_pd(_mm_and_pd(less, tol), _mm_andnot_pd(less, d));
    alignas(16) double lanes[2];
    _mm_store_pd(lanes, d);
    cost += lanes[0];
    cost += lanes[1];
  }
#endif
  for (; k < c.n; ++k) {
    double d = tolerance;
    if (!c.at_centre[k]) {
      const double e = std::sqrt(c.qx[ox][k] + c.qy[oy][k]);
      const double g = e > 1 ? 1 - 1 / e : (e < 1 ? 1 / e - 1 : 0);
      d = c.len[k] * g;
    }
    cost += std::min(d, tolerance);
  }
  const int32_t tagged = c.n;
  return cost + 1.25 * tagged * (std::max(rx, ry) / std::min(rx, ry) - 1);
}

int32_t improve_ellipse_fit(int32_t n, const edge_point* points, double tolerance, int32_t* cx, int32_t* cy,
                            int32_t* rx, int32_t* ry) {
  // The 16 neighbours, ordered by the change of cx, then cy, rx, ry.
  static constexpr int8_t kMoves[16][4] = {
      {-1, 0, -1, 0}, {-1, 0, 0, 0}, {-1, 0, 1, 0}, {0, -1, 0, -1}, {0, -1, 0, 0}, {0, -1, 0, 1},
      {0, 0, -1, 0},  {0, 0, 0, -1}, {0, 0, 0, 1},  {0, 0, 1, 0},   {0, 1, 0, -1}, {0, 1, 0, 0},
      {0, 1, 0, 1},   {1, 0, -1, 0}, {1, 0, 0, 0},  {1, 0, 1, 0}};
  // Centres (cx - 1, cy), (cx, cy - 1), (cx, cy), (cx, cy + 1), (cx + 1, cy).
  static constexpr int8_t kCentre[5][2] = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
  auto centre_of = [](const int8_t* move) { return move[0] < 0 ? 0 : move[0] > 0 ? 4 : move[1] < 0 ? 1 : move[1] > 0 ? 3 : 2; };
  centred_points at[5];
  for (int c = 0; c < 5; ++c) centre_points(n, points, *cx + kCentre[c][0], *cy + kCentre[c][1], *rx, *ry, &at[c]);
  const double current = centred_fit_cost(at[2], tolerance, 1, 1, *rx, *ry);
  double best = current;
  int best_move = -1;
  for (int m = 0; m < 16; ++m) {
    const int32_t nrx = *rx + kMoves[m][2], nry = *ry + kMoves[m][3];
    if (nrx <= 0 || nry <= 0) continue;
    const double cost =
        centred_fit_cost(at[centre_of(kMoves[m])], tolerance, kMoves[m][2] + 1, kMoves[m][3] + 1, nrx, nry);
    if (cost < best) best = cost, best_move = m;
  }
  if (best_move < 0 || !(best < current)) return 0;
  *cx += kMoves[best_move][0], *cy += kMoves[best_move][1];
  *rx += kMoves[best_move][2], *ry += kMoves[best_move][3];
  return 1;
}

int32_t prune_edge_points(int32_t n, edge_point* points, double tolerance, double cx, double cy, double rx,
                          double ry) {
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    edge_point& p = points[i];
    if (p.tag != 1) continue;
    if ((p.x == cx && p.y == cy) || !(point_distance(p, cx, cy, rx, ry, tolerance) < tolerance)) p.tag = 0;
    else ++kept;
  }
  return kept;
}

// Coarse-to-fine search for the template offset with the lowest cost.
void place_template(const edge_point* points, int32_t n, int32_t d, int32_t* best_ox, int32_t* best_oy) {
  const int32_t r = d / 2;
  int16_t tx[64], ty[64];
  for (int k = 0; k < 16; ++k) {
    const ray_step& st = ray_step_table()[static_cast<size_t>(k)];
    const int32_t a = static_cast<int32_t>(st.c * d + 0.5), b = static_cast<int32_t>(st.s * d + 0.5);
    const int32_t xs[4] = {r + a, d - r - a, r + a, d - r - a}, ys[4] = {r - b, r - b, d - r + b, d - r + b};
    for (int j = 0; j < 4; ++j) tx[4 * k + j] = static_cast<int16_t>(xs[j]), ty[4 * k + j] = static_cast<int16_t>(ys[j]);
  }
  int32_t max_x = 0, max_y = 0;
  for (int32_t i = 0; i < n; ++i) max_x = std::max(max_x, points[i].x), max_y = std::max(max_y, points[i].y);
  int32_t y_lo = 0, y_hi = std::max(max_y - d + 1, 1);
  int32_t x_lo = -(d / 10), x_hi = std::max(max_x - d + 1, -(d / 10) + 1);
  int32_t y_step = y_hi > 4 ? y_hi / 4 : 1, x_step = x_hi > 4 ? x_hi / 4 : 1;
  // The squared distance from (px, py) to the nearest point, at most
  // 999999. With small coordinates four points at a time: their offsets
  // as 16-bit pairs, whose multiply-add is the squared distance.
  const bool small = max_x < 8192 && max_y < 8192 && d < 8192 && n > 0;
#if defined(__SSE2__)
  alignas(16) int16_t pairs[2 * 64];
  const int32_t groups = (n + 3) / 4;
  if (small)
    for (int32_t i = 0; i < 4 * groups; ++i) {
      const edge_point& p = points[i < n ? i : 0];  // repeats of the first point change no minimum
      pairs[2 * i] = static_cast<int16_t>(p.x), pairs[2 * i + 1] = static_cast<int16_t>(p.y);
    }
#endif
  auto nearest = [&](int32_t px, int32_t py) -> int64_t {
#if defined(__SSE2__)
    if (small) {
      const __m128i at = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(py & 0xFFFF) << 16) |
                                                             static_cast<uint32_t>(px & 0xFFFF)));
      __m128i m = _mm_set1_epi32(999999);
      for (int32_t g = 0; g < groups; ++g) {
        const __m128i v = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(pairs + 8 * g)), at);
        const __m128i q = _mm_madd_epi16(v, v);
        const __m128i less = _mm_cmplt_epi32(q, m);
        m = _mm_or_si128(_mm_and_si128(less, q), _mm_andnot_si128(less, m));
      }
      alignas(16) int32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
      return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    }
#endif
    int64_t best_q = 999999;
    for (int32_t i = 0; i < n; ++i) {
      const int64_t dx = points[i].x - px, dy = points[i].y - py;
      best_q = std::min(best_q, dx * dx + dy * dy);
    }
    return best_q;
  };
  int64_t best = 999999999;
  *best_ox = x_lo, *best_oy = y_lo;
  for (int pass = 0; pass < 64; ++pass) {
    bool improved = false;
    for (int32_t oy = y_lo; oy <= y_hi; oy += y_step)
      for (int32_t ox = x_lo; ox <= x_hi; ox += x_step) {
        int64_t cost = 0;
        for (int t = 0; t < 64 && cost <= best; ++t) cost += nearest(tx[t] + ox, ty[t] + oy) / 2;
        if (cost < best && cost >= 0) best = cost, *best_ox = ox, *best_oy = oy, improved = true;
      }
    if ((x_step == 1 && y_step == 1) || !improved) break;
    if (x_step > 1) x_lo = *best_ox - x_step + 1, x_hi = *best_ox + x_step - 1, x_step /= 2;
    if (y_step > 1) y_lo = *best_oy - y_step + 1, y_hi = *best_oy + y_step - 1, y_step /= 2;
  }
}

}  // namespace

double score_hole_confidence(int64_t inner_white, int64_t ring_white, int32_t r, int32_t margin, int32_t margin_coe) {
  const double disc = pageprep::kPagePi * r * r;
  const double ring = pageprep::kPagePi * (r + margin) * (r + margin) - disc;
  const double a = disc > 0 ? (disc - inner_white) / disc : 0;
  const double b = ring > 0 ? ring_white / ring : 0;
  return (100 * a * a + margin_coe * b) / (100 + margin_coe);
}

namespace {

// floor(sqrt(v)) for v >= 0, exactly.
int64_t integer_sqrt(int64_t v) {
  int64_t q = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (q > 0 && q * q > v) --q;
  while ((q + 1) * (q + 1) <= v) ++q;
  return q;
}

constexpr std::array<uint8_t, 256> kSetBits = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int b = 0; b < 8; ++b) t[static_cast<size_t>(v)] = static_cast<uint8_t>(t[static_cast<size_t>(v)] + ((v >> b) & 1));
  return t;
}();

// White pixels of a 1-bit row from x = a to b (inclusive).
int64_t white_in(const uint8_t* row, int64_t a, int64_t b) {
  if (a > b) return 0;
  const int64_t first = a >> 3, last = b >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFFu >> (a & 7)), tail = static_cast<uint8_t>(0xFFu << (7 - (b & 7)));
  if (first == last) return kSetBits[row[first] & head & tail];
  int64_t n = kSetBits[row[first] & head] + kSetBits[row[last] & tail];
  for (int64_t i = first + 1; i < last; ++i) n += kSetBits[row[i]];
  return n;
}

}  // namespace

void measure_hole_confidence(punch_hole_record* h, const image_record& image, const punch_hole_settings& s,
                             const int32_t* excluded) {
  const int64_t r = (h->rx + h->ry) / 2, big = r + s.Margin;
  int64_t inner = 0, ring = 0;
  const int32_t y_from = std::max(h->cy - h->ry - s.Margin, 0), y_to = std::min(h->cy + h->ry + s.Margin, image.height - 1);
  const int32_t x_from = std::max(h->cx - h->rx - s.Margin, 0), x_to = std::min(h->cx + h->rx + s.Margin, image.width - 1);
  // The excluded columns inside the box, each once.
  int32_t columns[kExcludedColumns];
  int32_t excluded_count = 0;
  if (excluded != nullptr)
    for (int i = 0; i < kExcludedColumns; ++i)
      if (excluded[i] >= x_from && excluded[i] <= x_to &&
          std::find(columns, columns + excluded_count, excluded[i]) == columns + excluded_count)
        columns[excluded_count++] = excluded[i];
  // White pixels that are not excluded, in [a, b] of the row.
  auto counted = [&](const uint8_t* row, int64_t a, int64_t b) {
    a = std::max<int64_t>(a, x_from), b = std::min<int64_t>(b, x_to);
    if (a > b) return int64_t{0};
    int64_t n = white_in(row, a, b);
    for (int32_t k = 0; k < excluded_count; ++k)
      if (columns[k] >= a && columns[k] <= b && (row[columns[k] >> 3] & (0x80 >> (columns[k] & 7))) != 0) --n;
    return n;
  };
  // Row by row the disc (dx^2 <= r^2 - dy^2) and the disc with its ring
  // (dx^2 < big^2 - dy^2) are runs of the row around the centre.
  for (int32_t y = y_from; y <= y_to; ++y) {
    const uint8_t* row = image.rows[y];
    const int64_t dy2 = int64_t{y - h->cy} * (y - h->cy);
    const int64_t disc = r * r - dy2, outer = big * big - 1 - dy2;
    auto run = [&](int64_t v) { return v >= 0 ? counted(row, h->cx - integer_sqrt(v), h->cx + integer_sqrt(v)) : 0; };
    inner += run(disc);
    ring += run(outer) - run(std::min(disc, outer));
  }
  h->confidence = static_cast<int32_t>(100 * score_hole_confidence(inner, ring, static_cast<int32_t>(r), s.Margin, s.Margin_Coe));
}

int32_t dark_corner_percent(const image_record& image, const punch_hole_record& h) {
  // The blob's box with its inscribed ellipse grown by a tenth: outside it
  // lie the box's corners, paper beside a round hole, dark in a square.
  const int64_t x0 = std::max(h.x0, 0), x1 = std::min(h.x1, image.width - 1);
  const int64_t y0 = std::max(h.y0, 0), y1 = std::min(h.y1, image.height - 1);
  if (x1 - x0 < 3 || y1 - y0 < 3) return 0;
  const int64_t w = x1 - x0 + 1, hgt = y1 - y0 + 1;
  int64_t dark = 0, seen = 0;
  for (int64_t y = y0; y <= y1; ++y) {
    const int64_t v = 2 * (y - y0) + 1 - hgt;  // twice the offset from the centre
    for (int64_t x = x0; x <= x1; ++x) {
      const int64_t u = 2 * (x - x0) + 1 - w;
      // (u / w)^2 + (v / h)^2 > 1.21, in integers.
      if (100 * (u * u * hgt * hgt + v * v * w * w) <= 121 * w * w * hgt * hgt) continue;
      ++seen;
      dark += white_at(image, static_cast<int32_t>(x), static_cast<int32_t>(y)) ? 0 : 1;
    }
  }
  return seen > 0 ? static_cast<int32_t>((100 * dark) / seen) : 0;
}

int32_t dark_beyond_circle_percent(const image_record& image, const punch_hole_record& h) {
  const int64_t x0 = std::max(h.x0, 0), x1 = std::min(h.x1, image.width - 1);
  const int64_t y0 = std::max(h.y0, 0), y1 = std::min(h.y1, image.height - 1);
  // (d / r)^2 > 1.21 with r the mean radius, in integers.
  const int64_t r = (h.rx + h.ry) / 2;
  int64_t dark = 0, beyond = 0;
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) {
      if (white_at(image, static_cast<int32_t>(x), static_cast<int32_t>(y))) continue;
      ++dark;
      const int64_t q = (x - h.cx) * (x - h.cx) + (y - h.cy) * (y - h.cy);
      beyond += 100 * q > 121 * r * r ? 1 : 0;
    }
  return dark > 0 ? static_cast<int32_t>((100 * beyond) / dark) : 0;
}

void fit_hole_circle(const image_record& image, const punch_hole_settings& s, punch_hole_record* h,
                     const int32_t* excluded) {
  const int32_t d = h->size;
  h->rx = h->ry = -1;
  if (d < 2) return;
  edge_point points[64];
  const int32_t n = collect_edge_points(image, h->cy, h->cx, d / 4, d * 5 / 4, excluded, points);
  if (n < 16) return;
  int32_t min_x = points[0].x, min_y = points[0].y;
  for (int32_t i = 1; i < n; ++i) min_x = std::min(min_x, points[i].x), min_y = std::min(min_y, points[i].y);
  for (int32_t i = 0; i < n; ++i) points[i].x -= min_x, points[i].y -= min_y;
  int32_t ox = 0, oy = 0;
  place_template(points, n, d, &ox, &oy);
  const int32_t r = d / 2;
  int32_t cx = ox + r, cy = oy + r, rx = std::max(r, 1), ry = std::max(r, 1);
  for (int i = 0; i < 20 && improve_ellipse_fit(n, points, 5.0, &cx, &cy, &rx, &ry) == 1; ++i) {
  }
  prune_edge_points(n, points, 2.0, cx, cy, rx, ry);
  for (int i = 0; i < 20 && improve_ellipse_fit(n, points, 5.0, &cx, &cy, &rx, &ry) == 1; ++i) {
  }
  h->rx = rx, h->ry = ry;
  h->cx = cx + min_x, h->cy = cy + min_y;
  h->size = 2 * ((rx + ry) / 2) + 1;
  measure_hole_confidence(h, image, s, excluded);
}

// Circle fit and hole confidence: edge points from 64 rays cast from the
// candidate's centre, a circle template placed on them by a coarse-to-fine
// search, an axis-parallel ellipse refined by local search, and the
// confidence from the black share of the disc and the white share of the
// ring around it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "pageprep/PunchHoles.h"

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
  for (int32_t i = 0; i < n; ++i) {
    if (points[i].tag != 1) continue;
    const double dx = points[i].x - cx, dy = points[i].y - cy;
    const int32_t k = c->n++;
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
  for (int32_t k = 0; k < c.n; ++k) {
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
  int64_t best = 999999999;
  *best_ox = x_lo, *best_oy = y_lo;
  for (int pass = 0; pass < 64; ++pass) {
    bool improved = false;
    for (int32_t oy = y_lo; oy <= y_hi; oy += y_step)
      for (int32_t ox = x_lo; ox <= x_hi; ox += x_step) {
        int64_t cost = 0;
        for (int t = 0; t < 64 && cost <= best; ++t) {
          int64_t nearest = 999999;
          const int32_t px = tx[t] + ox, py = ty[t] + oy;
          for (int32_t i = 0; i < n; ++i) {
            const int64_t dx = points[i].x - px, dy = points[i].y - py;
            nearest = std::min(nearest, dx * dx + dy * dy);
          }
          cost += nearest / 2;
        }
        if (cost < best && cost >= 0) best = cost, *best_ox = ox, *best_oy = oy, improved = true;
      }
    if ((x_step == 1 && y_step == 1) || !improved) break;
    if (x_step > 1) x_lo = *best_ox - x_step + 1, x_hi = *best_ox + x_step - 1, x_step /= 2;
    if (y_step > 1) y_lo = *best_oy - y_step + 1, y_hi = *best_oy + y_step - 1, y_step /= 2;
  }
}

}  // namespace

double score_hole_confidence(int64_t inner_white, int64_t ring_white, int32_t r, int32_t margin, int32_t margin_coe) {
  const double pi = 3.141592654;
  const double disc = pi * r * r;
  const double ring = pi * (r + margin) * (r + margin) - disc;
  const double a = disc > 0 ? (disc - inner_white) / disc : 0;
  const double b = ring > 0 ? ring_white / ring : 0;
  return (100 * a * a + margin_coe * b) / (100 + margin_coe);
}

void measure_hole_confidence(punch_hole_record* h, const image_record& image, const punch_hole_settings& s,
                             const int32_t* excluded) {
  const int64_t r = (h->rx + h->ry) / 2, big = r + s.Margin;
  int64_t inner = 0, ring = 0;
  const int32_t y_from = std::max(h->cy - h->ry - s.Margin, 0), y_to = std::min(h->cy + h->ry + s.Margin, image.height - 1);
  const int32_t x_from = std::max(h->cx - h->rx - s.Margin, 0), x_to = std::min(h->cx + h->rx + s.Margin, image.width - 1);
  for (int32_t y = y_from; y <= y_to; ++y) {
    const uint8_t* row = image.rows[y];
    const int64_t dy2 = int64_t{y - h->cy} * (y - h->cy);
    for (int32_t x = x_from; x <= x_to; ++x) {
      // Black pixels count for nothing: pass over whole black bytes.
      if ((x & 7) == 0 && x + 7 <= x_to && row[x >> 3] == 0) {
        x += 7;
        continue;
      }
      if ((row[x >> 3] & (0x80 >> (x & 7))) == 0 || is_excluded(excluded, x)) continue;
      const int64_t q = int64_t{x - h->cx} * (x - h->cx) + dy2;
      if (q <= r * r) ++inner;
      else if (q < big * big) ++ring;
    }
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

// Re-measuring the solid column holes on the input image and making the
// boxes of one margin consistent: the distance from the edge becomes one
// value, and the positions along the edge are put on a fitted progression
// when there are enough of them.
#include <algorithm>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/PunchHoles.h"

namespace {

struct light_rule {
  const image_record* image;
  int32_t thr[3];
  int32_t channels;
  bool bitonal;
  bool light(int32_t x, int32_t y) const {
    const uint8_t* row = image->rows[y];
    if (bitonal) return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
    for (int32_t c = 0; c < channels; ++c)
      if (row[x * channels + c] > thr[c]) return true;
    return false;
  }
};

int32_t median3(int32_t a, int32_t b, int32_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// First light position from `start` stepping by `step` while within
// [lo, hi) (inclusive lo for downward); the fallback when none. The grey
// rule reports one position beyond the light pixel.
template <typename Light>
int32_t first_light(Light light, int32_t start, int32_t step, int32_t stop_inclusive, int32_t fallback, bool beyond) {
  for (int32_t k = start; step < 0 ? k >= stop_inclusive : k < stop_inclusive; k += step)
    if (light(k)) return beyond ? k + step : k;
  return fallback;
}

void find_hole_centre(const light_rule& rule, int32_t y0, int32_t y1, int32_t x0, int32_t x1, int32_t* cy,
                      int32_t* cx) {
  const int32_t W = rule.image->width, H = rule.image->height;
  const bool beyond = !rule.bitonal;
  const int32_t ym = std::clamp((y0 + y1 + 1) / 2, 0, H - 1), xm = std::clamp((x0 + x1 + 1) / 2, 0, W - 1);
  int32_t v[3];
  const int32_t cols[3] = {xm, (3 * x0 + x1 + 2) / 4, (3 * x1 + x0 + 2) / 4};
  for (int i = 0; i < 3; ++i) {
    const int32_t x = std::clamp(cols[i], 0, W - 1);
    auto light = [&](int32_t y) { return rule.light(x, y); };
    const int32_t top = first_light(light, ym, -1, std::max(y0 - 20, 0), std::max(y0 - 10, 0), beyond);
    const int32_t bottom = first_light(light, ym, 1, std::min(y1 + 28, H), std::min(y1 + 10, H - 1), beyond);
    v[i] = top + bottom;
  }
  *cy = median3(v[0], v[1], v[2]) / 2;
  const int32_t rows[3] = {ym, (3 * y0 + y1 + 2) / 4, (3 * y1 + y0 + 2) / 4};
  for (int i = 0; i < 3; ++i) {
    const int32_t y = std::clamp(rows[i], 0, H - 1);
    auto light = [&](int32_t x) { return rule.light(x, y); };
    const int32_t left = first_light(light, xm, -1, std::max(x0 - 20, 0), std::max(x0 - 10, 0), beyond);
    const int32_t right = first_light(light, xm, 1, std::min(x1 + 28, W), std::min(x1 + 10, W - 1), beyond);
    v[i] = left + right;
  }
  *cx = median3(v[0], v[1], v[2]) / 2;
}

void refit_hole_box(const light_rule& rule, int32_t* py0, int32_t* py1, int32_t* px0, int32_t* px1) {
  const int32_t W = rule.image->width, H = rule.image->height;
  int32_t y0 = std::max(*py0, 0), y1 = std::min(*py1, H - 1), x0 = std::max(*px0, 0), x1 = std::min(*px1, W - 1);
  int32_t cy = 0, cx = 0;
  find_hole_centre(rule, y0, y1, x0, x1, &cy, &cx);
  cy = std::clamp(cy, 0, H - 1), cx = std::clamp(cx, 0, W - 1);
  auto col3 = [&](int32_t k, int32_t d) { return rule.light(cx, k) && rule.light(cx, k + d) && rule.light(cx, k + 2 * d); };
  auto row3 = [&](int32_t k, int32_t d) { return rule.light(k, cy) && rule.light(k + d, cy) && rule.light(k + 2 * d, cy); };
  if (rule.bitonal) {
    int32_t up = cy - y0, down = y1 - cy, left = cx - x0, right = x1 - cx;
    for (int32_t k = cy; k >= std::max(y0, 2); --k)
      if (col3(k, -1)) { up = cy - k; break; }
    for (int32_t k = cy; k < std::min(y1 + 8, H - 2); ++k)
      if (col3(k, 1)) { down = k - cy; break; }
    int32_t d = std::max(up, down);
    y0 = std::max(cy - d, 0), y1 = std::min(cy + d, H - 1);
    for (int32_t k = cx; k >= std::max(x0, 2); --k)
      if (row3(k, -1)) { left = cx - k; break; }
    for (int32_t k = cx; k < std::min(x1 + 8, W - 2); ++k)
      if (row3(k, 1)) { right = k - cx; break; }
    d = std::max(left, right);
    x0 = std::max(cx - d, 0), x1 = std::min(cx + d, W - 1);
  } else {
    // Each side found on its own; k moves on after the successful test too.
    auto walk = [](int32_t k, int32_t step, auto in_range, auto found) {
      bool hit = false;
      while (in_range(k) && !hit) {
        hit = found(k);
        k += step;
      }
      return k;
    };
    const int32_t ny0 = walk(cy, -1, [&](int32_t k) { return k >= std::max(y0, 2); }, [&](int32_t k) { return col3(k, -1); });
    const int32_t ny1 = walk(cy, 1, [&](int32_t k) { return k < std::min(y1 + 8, H - 2); }, [&](int32_t k) { return col3(k, 1); });
    const int32_t nx0 = walk(cx, -1, [&](int32_t k) { return k >= std::max(x0, 2); }, [&](int32_t k) { return row3(k, -1); });
    const int32_t nx1 = walk(cx, 1, [&](int32_t k) { return k < std::min(x1 + 8, W - 2); }, [&](int32_t k) { return row3(k, 1); });
    y0 = std::max(ny0, 0), y1 = std::min(ny1, H - 1), x0 = std::max(nx0, 0), x1 = std::min(nx1, W - 1);
  }
  *py0 = y0, *py1 = y1, *px0 = x0, *px1 = x1;
}

void recompute(punch_hole_record& h) {
  h.cx = (h.x0 + h.x1) / 2, h.cy = (h.y0 + h.y1) / 2;
  h.rx = (h.x1 - h.x0 + 1) / 2, h.ry = (h.y1 - h.y0 + 1) / 2;
  h.size = std::max(h.x1 - h.x0, h.y1 - h.y0) + 1;
}

// Whether a single hole's dark pixels reach beyond its fitted circle, on
// the grey or colour input image: its box is converted by the light rule
// (the conversion's threshold above the backing), and a dark
// pixel counts only with a dark neighbour across and one along, so that the
// grain of dithered or textured paper (lone dark dots, strokes one pixel
// wide) beside a round hole does not make it square, while a square keeps
// its edges and corners. A 1-bit image keeps no level to tell a hole from
// dark paper grain, and its holes stay as they were found. -1 when memory
// runs out.
int32_t single_hole_is_square(const light_rule& rule, const punch_hole_record& h) {
  if (rule.bitonal) return 0;
  const int32_t W = rule.image->width, H = rule.image->height;
  const int32_t x0 = std::max(h.x0, 0), x1 = std::min(h.x1, W - 1);
  const int32_t y0 = std::max(h.y0, 0), y1 = std::min(h.y1, H - 1);
  if (x1 < x0 || y1 < y0) return 0;
  image_record box;
  init_image_record(&box);
  if (alloc_image(&box, 1, 1, x1 - x0 + 1, y1 - y0 + 1, rule.image->x_dpi, rule.image->y_dpi, 0, 0) < 0) {
    free_image_record(&box);
    return -1;
  }
  auto dark = [&](int32_t x, int32_t y) { return !rule.light(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1)); };
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* row = box.rows[y - y0];
    std::fill(row, row + box.bytes_per_row, uint8_t{0});
    for (int32_t x = x0; x <= x1; ++x)
      if (!(dark(x, y) && (dark(x - 1, y) || dark(x + 1, y)) && (dark(x, y - 1) || dark(x, y + 1))))
        row[(x - x0) >> 3] |= static_cast<uint8_t>(0x80 >> ((x - x0) & 7));
  }
  punch_hole_record local = h;
  local.x0 -= x0, local.x1 -= x0, local.cx -= x0;
  local.y0 -= y0, local.y1 -= y0, local.cy -= y0;
  const int32_t square = hole_reaches_beyond_circle(box, local) ? 1 : 0;
  free_image_record(&box);
  return square;
}

}  // namespace

// Across the edge every value becomes the median. Along the edge the values
// go on a fitted progression when there are at least eight and the line fit
// holds; otherwise the measured values stay (setting them all to one value
// would pile the holes of a column onto one spot).
int32_t regularise_positions(int32_t n, int32_t* v, bool along_edge) {
  if (n < 3) return 0;
  std::vector<int32_t> sorted(v, v + n);
  std::sort(sorted.begin(), sorted.end());
  const int32_t m = sorted[static_cast<size_t>(n / 2)];
  if (!along_edge) {
    std::fill(v, v + n, m);
    return 0;
  }
  std::vector<int32_t> gaps(static_cast<size_t>(n - 1));
  for (int32_t i = 0; i + 1 < n; ++i) gaps[static_cast<size_t>(i)] = sorted[static_cast<size_t>(i + 1)] - sorted[static_cast<size_t>(i)];
  std::sort(gaps.begin(), gaps.end());
  const int32_t g = gaps[static_cast<size_t>((n - 1) / 2)];
  if (g <= 0 || n < 8) return 0;
  const int32_t lo = sorted[0];
  std::vector<int32_t> index(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) index[static_cast<size_t>(i)] = (v[i] - lo + g / 2) / g;
  double slope = 0, intercept = 0;
  int32_t first = -1, last = -1, valid = 0;
  if (fit_line_with_outlier_removal(index.data(), v, n, n / 4, 5.0, &slope, &intercept, &first, &last, &valid) < 0)
    return -1;
  if (valid != 1 || first < 0) return 0;  // the fit did not hold
  for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(slope * index[static_cast<size_t>(i)] + intercept + 0.5);
  return 0;
}

int32_t refine_margin_holes(const image_record& image, const uint8_t* background, uint8_t threshold, int32_t count,
                            punch_hole_record* records, int32_t margin) {
  light_rule rule{&image, {0, 0, 0}, 1, image.bits_per_pixel == 1};
  if (!rule.bitonal) {
    if (image.bits_per_pixel != 8 && image.bits_per_pixel != 24) return 0;
    rule.channels = image.bits_per_pixel / 8;
    for (int c = 0; c < 3; ++c) rule.thr[c] = std::min(int32_t{background[c]} + threshold, 255);
  }
  // A single round hole (no column holds it) whose dark pixels reach
  // beyond its fitted circle is square, as in a comb that does not fill its
  // edge: a disc would leave its corners, so it becomes a solid hole,
  // re-measured and filled as its box. Single holes carry margin 0 and so
  // are seen once.
  for (int32_t i = 0; i < count; ++i) {
    punch_hole_record& h = records[i];
    if (h.type != 1 || h.from_column == 1 || h.margin != margin) continue;
    const int32_t square = single_hole_is_square(rule, h);
    if (square < 0) return -1;
    if (square == 0) continue;
    make_solid_hole(&h);
    refit_hole_box(rule, &h.y0, &h.y1, &h.x0, &h.x1);
    recompute(h);
  }
  // The column holes of this margin.
  std::vector<int32_t> picked;
  for (int32_t i = 0; i < count; ++i) {
    punch_hole_record& h = records[i];
    if (h.type != 2 || h.from_column != 1 || h.margin != margin) continue;
    refit_hole_box(rule, &h.y0, &h.y1, &h.x0, &h.x1);
    recompute(h);
    picked.push_back(i);
  }
  const int32_t n = static_cast<int32_t>(picked.size());
  if (n < 3) return 0;
  std::vector<int32_t> x0(picked.size()), x1(picked.size()), y0(picked.size()), y1(picked.size());
  for (int32_t k = 0; k < n; ++k) {
    const punch_hole_record& h = records[picked[static_cast<size_t>(k)]];
    x0[static_cast<size_t>(k)] = h.x0, x1[static_cast<size_t>(k)] = h.x1, y0[static_cast<size_t>(k)] = h.y0,
                         y1[static_cast<size_t>(k)] = h.y1;
  }
  const bool vertical = margin == 0 || margin == 1;  // the column runs along y
  if (regularise_positions(n, x0.data(), !vertical) < 0 || regularise_positions(n, x1.data(), !vertical) < 0 ||
      regularise_positions(n, y0.data(), vertical) < 0 || regularise_positions(n, y1.data(), vertical) < 0)
    return -1;
  for (int32_t k = 0; k < n; ++k) {
    punch_hole_record& h = records[picked[static_cast<size_t>(k)]];
    h.x0 = x0[static_cast<size_t>(k)], h.x1 = x1[static_cast<size_t>(k)], h.y0 = y0[static_cast<size_t>(k)],
    h.y1 = y1[static_cast<size_t>(k)];
    recompute(h);
  }
  return 0;
}

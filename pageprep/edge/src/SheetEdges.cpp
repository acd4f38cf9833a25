// The sheet's edges on a light backing; see SheetEdges.h.
#include "pageprep/SheetEdges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "pageprep/ImageRecord.h"

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr int32_t kLineStep = 4;        // every fourth line across the side
constexpr int32_t kInk = 128;           // below: ink, which no cut may lose
constexpr int32_t kSmoothing = 3;       // pixels averaged along a line
constexpr int32_t kInwardPixels = 2;    // the blurred edge goes with the backing
constexpr double kStraightReach = 2.0;  // pixels off the edge's line at most
constexpr int32_t kPlainShare = 5;      // four fifths of the lines (x/5 with 4)
// The band searched: an inch and a quarter (a margin of backing and the
// run of a sheet turned by a few degrees along a side).
constexpr int32_t kBandQuarters = 5;
constexpr int32_t kLeastKept = 2;  // a cut keeps at least half the page either way

int32_t level(const image_record& image, int32_t x, int32_t y) {
  const int32_t samples = std::max(1, image.samples_per_pixel);
  const uint8_t* p = image.rows[y] + static_cast<int64_t>(x) * samples;
  return samples < 3 ? p[0] : p[1];  // green for colour, as the eye weighs most
}

// One side seen from its border: distance i inward, position j along.
struct side_view {
  const image_record* image;
  int side;  // 0 left, 1 right, 2 top, 3 bottom
  int32_t across() const { return side < 2 ? image->width : image->height; }
  int32_t along() const { return side < 2 ? image->height : image->width; }
  void point(int32_t i, int32_t j, int32_t* x, int32_t* y) const {
    *x = side == 0 ? i : side == 1 ? image->width - 1 - i : j;
    *y = side == 2 ? i : side == 3 ? image->height - 1 - i : j;
  }
  int32_t at(int32_t i, int32_t j) const {
    int32_t x = 0, y = 0;
    point(i, j, &x, &y);
    return level(*image, x, y);
  }
  int32_t smoothed(int32_t i, int32_t j) const {
    int32_t sum = 0;
    for (int32_t k = 0; k < kSmoothing; ++k) sum += at(i + k, j);
    return sum / kSmoothing;
  }
};

int32_t median(std::vector<int32_t> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The sheet's edge points on one side (scan coordinates), empty when the
// edge is not plain there.
std::vector<quad_point> plain_edge(const side_view& v, double slope) {
  const int32_t band = std::min(v.image->x_dpi * kBandQuarters / 4, v.across() / 4);
  const int32_t first = v.along() / 10, last = v.along() - v.along() / 10;
  if (band <= 2 * kSmoothing || last <= first) return {};
  std::vector<int32_t> lines, backing, paper;
  for (int32_t j = first; j < last; j += kLineStep) {
    lines.push_back(j);
    backing.push_back(v.smoothed(0, j));
    paper.push_back(v.smoothed(band - kSmoothing, j));
  }
  const int32_t b = median(backing), p = median(paper);
  if (std::abs(p - b) < kLeastSheetStep) return {};
  const int32_t middle = (b + p) / 2, direction = p > b ? 1 : -1;
  // The edge runs at the page's angle: its distance from the border moves
  // by `slope` per pixel along the side (the sign by the side).
  const double along_slope = v.side == 0 || v.side == 3 ? -slope : slope;
  std::vector<double> offsets;
  std::vector<std::pair<int32_t, int32_t>> crossings;
  for (int32_t j : lines) {
    for (int32_t i = 0; i + kSmoothing <= band; ++i) {
      if ((v.smoothed(i, j) - middle) * direction < 0) continue;
      // The crossing lies at the middle of the averaged pixels.
      const int32_t at = i + kSmoothing / 2;
      crossings.emplace_back(at, j);
      offsets.push_back(at - j * along_slope);
      break;
    }
  }
  if (crossings.size() * kPlainShare < lines.size() * (kPlainShare - 1)) return {};
  const double line = median(offsets);
  size_t straight = 0;
  for (double o : offsets) straight += std::fabs(o - line) <= kStraightReach ? 1 : 0;
  if (straight * kPlainShare < lines.size() * (kPlainShare - 1)) return {};
  // No ink between the border and the edge, along the whole side.
  for (int32_t j = 0; j < v.along(); ++j) {
    const int32_t reach = std::min(band, static_cast<int32_t>(line + j * along_slope) + kInwardPixels);
    for (int32_t i = 0; i < reach; ++i) {
      if (v.at(i, j) < kInk) return {};
    }
  }
  std::vector<quad_point> points;
  for (size_t k = 0; k < crossings.size(); ++k) {
    if (std::fabs(offsets[k] - line) > kStraightReach) continue;
    int32_t x = 0, y = 0;
    v.point(crossings[k].first, crossings[k].second, &x, &y);
    points.push_back({static_cast<double>(x), static_cast<double>(y)});
  }
  return points;
}

}  // namespace

sheet_cut find_sheet_cut(const image_record& scan, const page_skew_result& skew, const page_quad& use_page) {
  sheet_cut cut{0, 0, skew.rot_width - 1, skew.rot_height - 1};
  if (scan.bits_per_pixel < 8 || scan.rows == nullptr || skew.rot_width <= 0 || skew.rot_height <= 0) return cut;
  const double a = skew.angle * kRadiansPerDegree, c = std::cos(a), s = std::sin(a);
  for (int side = 0; side < 4; ++side) {
    const std::vector<quad_point> points = plain_edge(side_view{&scan, side}, std::tan(a));
    if (points.empty()) continue;
    // Where the deskew puts each point: (u, v) with source = tl + u (c, s) + v (-s, c).
    std::vector<double> along;
    for (const quad_point& q : points) {
      const double dx = q.x - use_page.tl.x, dy = q.y - use_page.tl.y;
      along.push_back(side < 2 ? dx * c + dy * s : -dx * s + dy * c);
    }
    const double at = median(along);
    switch (side) {
      case 0:
        cut.left = std::max(cut.left, static_cast<int32_t>(std::ceil(at)) + kInwardPixels);
        break;
      case 1:
        cut.right = std::min(cut.right, static_cast<int32_t>(std::floor(at)) - kInwardPixels);
        break;
      case 2:
        cut.top = std::max(cut.top, static_cast<int32_t>(std::ceil(at)) + kInwardPixels);
        break;
      default:
        cut.bottom = std::min(cut.bottom, static_cast<int32_t>(std::floor(at)) - kInwardPixels);
        break;
    }
  }
  return cut;
}

int32_t apply_sheet_cut(const image_record& page, const sheet_cut& cut, image_record* out) {
  const int32_t left = std::max(0, cut.left), top = std::max(0, cut.top);
  const int32_t right = std::min(page.width - 1, cut.right), bottom = std::min(page.height - 1, cut.bottom);
  const int32_t width = right - left + 1, height = bottom - top + 1;
  if (page.bits_per_pixel < 8 || (width == page.width && height == page.height) || width * kLeastKept < page.width ||
      height * kLeastKept < page.height) {
    return 1;
  }
  const int32_t r = alloc_image(out, page.bits_per_pixel, page.samples_per_pixel, width, height, page.x_dpi, page.y_dpi,
                                page.reserved, 0);
  if (r != 0) return r < 0 ? r : -1;
  const size_t pixel = static_cast<size_t>(std::max(1, page.samples_per_pixel));
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(out->rows[y], page.rows[top + y] + left * pixel, static_cast<size_t>(width) * pixel);
  }
  return 0;
}

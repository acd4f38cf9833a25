// The automatic brightness; see AutoBrightness.h.
#include "pageprep/AutoBrightness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "internal/BitonalDetail.h"
#include "pageprep/LineFit.h"

using pageprep::bitonal::trunc_to_int;
using pageprep::bitonal::usable_mask;

namespace {

struct HistogramSet {
  int64_t dark[256] = {};
  int64_t bright[256] = {};
  int32_t flat[256] = {};
};

// The counts of one set as they are gathered: four copies of each table,
// taken in turn, so that runs of counts of the same level (paper) do not
// wait on each other; added up into a HistogramSet at the end.
constexpr int32_t kCopies = 4;
struct HistogramCopies {
  int64_t dark[kCopies][256] = {};
  int64_t bright[kCopies][256] = {};
  int32_t flat[kCopies][256] = {};
  void add_into(HistogramSet* set) const {
    for (int32_t v = 0; v < 256; ++v)
      for (int32_t k = 0; k < kCopies; ++k) {
        set->dark[v] += dark[k][v];
        set->bright[v] += bright[k][v];
        set->flat[v] += flat[k][v];
      }
  }
};

constexpr uint8_t kPlain = 0;
constexpr uint8_t kEdgeBlack = 0x80;
constexpr uint8_t kEdgeWhite = 0xFF;
constexpr int32_t kReach = 3;  // neighbourhood half width around white edge pixels

// Sixteen bytes as one value of the compiler's portable vectors.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Which pixels of one sampled row lie within kReach (in x and y) of an
// edge pixel that the rule left white. Of each of the rows y - kReach ..
// y + kReach inside the rows of the quadrilateral, the edge pixels of its
// own span count (the span held 8 pixels away from the image's sides);
// they are gathered as one byte a pixel (1 for an edge) and a pixel is
// near when one of the 2 kReach + 1 bytes around it is set. Only the
// sampled rows are looked at, each over 7 rows at 16 pixels a time.
class EdgeNeighbourhood {
 public:
  EdgeNeighbourhood(const image_record& cls, const page_quad& quad, int32_t y_first, int32_t y_end)
      : cls_(cls), quad_(quad), y_first_(y_first), y_end_(y_end),
        edges_(static_cast<size_t>(std::max(cls.width, 0)) + 2 * kReach + sizeof(uint64_t), 0) {}

  void gather_row(int32_t y) {
    std::fill(edges_.begin(), edges_.end(), 0);
    const int32_t width = cls_.width;
    if (width < 16) return;  // no span 8 pixels away from both sides
    uint8_t* e = edges_.data() + kReach;
    for (int32_t r = std::max(y - kReach, y_first_); r <= std::min(y + kReach, y_end_ - 1); ++r) {
      int32_t xl = 0, xr = 0;
      quad_row_span(r, quad_, &xl, &xr);
      if (xl > width || xr < 0) continue;
      const int32_t lo = std::min(std::max(xl, 8), width - 8);
      const int32_t hi = std::max(8, std::min(xr, width - 8));
      const uint8_t* c = cls_.rows[r];
      int32_t x = lo;
      for (; x + 16 <= hi; x += 16) {
        Bytes16 v, marks;
        std::memcpy(&v, c + x, sizeof v);
        std::memcpy(&marks, e + x, sizeof marks);
        marks |= (v == kEdgeWhite) & 1;
        std::memcpy(e + x, &marks, sizeof marks);
      }
      for (; x < hi; ++x) e[x] |= c[x] == kEdgeWhite;
    }
  }

  // For a pixel of the gathered row (x within the image).
  bool near(int32_t x) const {
    uint64_t around = 0;  // bytes x - kReach .. x + kReach + 1
    std::memcpy(&around, edges_.data() + x, sizeof around);
    return (around & 0x00FFFFFFFFFFFFFFull) != 0;  // the lowest 7 (little-endian)
  }

 private:
  const image_record& cls_;
  const page_quad& quad_;
  const int32_t y_first_, y_end_;
  std::vector<uint8_t> edges_;  // kReach bytes before the row's first pixel and after its last
};

// The class and grey rows around a sampled row.
struct SampledRows {
  const uint8_t *c_up, *c_mid, *c_down, *g_up, *g_mid, *g_down;
};

// Counts the sample at x into the set: a plain sample's grey (flat), or
// the grey of the plain neighbours of an edge sample that the rule left
// white (bright side) or made black near such a one (dark side). `turn`
// picks the copy of the flat table.
__attribute__((always_inline)) inline void count_sample(const SampledRows& r, const EdgeNeighbourhood& edges, int32_t x, uint32_t& turn,
                         HistogramCopies& set) {
  const uint8_t v = r.c_mid[x];
  if (v == kPlain) {
    ++set.flat[turn++ % kCopies][r.g_mid[x]];
    return;
  }
  int64_t(*side)[256] = nullptr;
  if (v == kEdgeWhite) side = set.bright;
  else if (v == kEdgeBlack && edges.near(x)) side = set.dark;
  if (side == nullptr) return;
  // The eight neighbours that are plain, each copy taking two; counted
  // without a branch, as edge and plain pixels mix irregularly.
  auto count = [side](int32_t copy, const uint8_t* c, const uint8_t* g, int32_t at) {
    side[copy][g[at]] += c[at] == kPlain;
  };
  count(0, r.c_up, r.g_up, x - 1);
  count(1, r.c_up, r.g_up, x);
  count(2, r.c_up, r.g_up, x + 1);
  count(3, r.c_mid, r.g_mid, x - 1);
  count(0, r.c_mid, r.g_mid, x + 1);
  count(1, r.c_down, r.g_down, x - 1);
  count(2, r.c_down, r.g_down, x);
  count(3, r.c_down, r.g_down, x + 1);
}

}  // namespace

void smooth_histogram(const int32_t* source, int32_t* destination, int32_t count, int32_t half_width) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = std::min({half_width, i, count - 1 - i});
    int64_t sum = r;
    for (int32_t k = i - r; k <= i + r; ++k) sum += source[k];
    destination[i] = static_cast<int32_t>(sum / (2 * r + 1));
  }
}

int32_t brightness_cut(const bitonal_settings& settings, const int64_t dark_in[256], const int64_t bright_in[256],
                       const int32_t flat[256]) {
  int32_t low = settings.min_auto_brightness;
  int32_t high = settings.max_auto_brightness;
  hold_level_bounds(&low, &high);
  int64_t dark[256], bright[256];
  std::copy(dark_in, dark_in + 256, dark);
  std::copy(bright_in, bright_in + 256, bright);
  for (int32_t v = 254; v >= 0; --v) dark[v] += dark[v + 1];
  for (int32_t v = 1; v < 256; ++v) bright[v] += bright[v - 1];
  int32_t smoothed[256];
  smooth_histogram(flat, smoothed, 256, 3);
  int64_t score[256];
  for (int32_t v = 0; v < 256; ++v)
    score[v] = int64_t{settings.penalty_dark} * dark[v] + int64_t{settings.penalty_bright} * bright[v] +
               int64_t{settings.penalty_flat} * smoothed[v];
  int32_t best = low;
  for (int32_t v = best + 1; v <= high; ++v)
    if (score[v] < score[best]) best = v;
  int32_t plateau = 0;
  while (best + plateau + 1 <= high && score[best + plateau + 1] == score[best]) ++plateau;
  return best + plateau / 2;
}

int32_t estimate_auto_brightness(bitonal_settings settings, page_quad quad, image_record grey, image_record cls,
                                 const image_record* pictures, const image_record* scanner_background,
                                 int32_t* brightness, int32_t* picture_brightness) {
  pictures = usable_mask(pictures, grey.width, grey.height);
  scanner_background = usable_mask(scanner_background, grey.width, grey.height);

  // Sampling step: `step` scaled to the resolution and by the page area
  // against 88 square inches (8 x 11 inches at 200 dpi gives `step`).
  const int64_t step = std::max(settings.step, 1);
  int64_t n = step;
  const int64_t dpi = grey.x_dpi;
  if (dpi > 0) {
    const int64_t pw = trunc_to_int(quad.tr.x - quad.tl.x);
    const int64_t ph = trunc_to_int(quad.bl.y - quad.tl.y);
    const int64_t a = step * dpi / 200;
    const int64_t b = a * pw / dpi;
    const int64_t c = b / 8;
    const int64_t e = (ph * c / dpi) / 11;
    n = e >= 1 ? e : 1;
  }
  n = std::min<int64_t>(n, INT32_MAX);

  const int32_t y_first = trunc_to_int(std::fmax(3.0, std::fmin(quad.tl.y, quad.tr.y)));
  const int32_t y_end =
      trunc_to_int(std::fmin(static_cast<double>(grey.height - 3), std::fmax(quad.bl.y, quad.br.y)));
  std::optional<EdgeNeighbourhood> made;
  std::unique_ptr<HistogramCopies[]> counts;
  try {
    made.emplace(cls, quad, y_first, y_end);
    counts = std::make_unique<HistogramCopies[]>(2);
  } catch (const std::bad_alloc&) {
    return kPpNoMemory;
  }
  EdgeNeighbourhood& edges = *made;
  HistogramCopies &outside_counts = counts[0], &inside_counts = counts[1];
  const int32_t width = grey.width;
  uint32_t taken = 0;
  // From the bottom up, as the sampling grid of the edge pass (see
  // for_each_masked_sample): the edge pass has just gone down the image.
  for (int64_t y = y_end > y_first ? y_first + (int64_t{y_end} - 1 - y_first) / n * n : -1; y >= y_first; y -= n) {
    int32_t xl = 0, xr = 0;
    quad_row_span(static_cast<int32_t>(y), quad, &xl, &xr);
    if (xl > width || xr < 0) continue;
    xl = std::clamp(xl, 0, width - 1);
    xr = std::clamp(xr, 0, width - 1);
    edges.gather_row(static_cast<int32_t>(y));
    const SampledRows rows{cls.rows[y - 1],  cls.rows[y],      cls.rows[y + 1],
                           grey.rows[y - 1], grey.rows[y], grey.rows[y + 1]};
    const uint8_t* picture_row = pictures ? pictures->rows[y] : nullptr;
    const uint8_t* background_row = scanner_background ? scanner_background->rows[y] : nullptr;
    const int64_t x_end = int64_t{xr} - n;
    if (picture_row == nullptr && background_row == nullptr) {
      for (int64_t x = int64_t{xl} + n; x < x_end; x += n)
        count_sample(rows, edges, static_cast<int32_t>(x), taken, outside_counts);
      continue;
    }
    for (int64_t x = int64_t{xl} + n; x < x_end; x += n) {
      const int32_t xi = static_cast<int32_t>(x);
      if (background_row && background_row[xi >> 3] != 0) continue;
      const bool in_picture = picture_row && picture_row[xi >> 3] != 0xFF;
      count_sample(rows, edges, xi, taken, in_picture ? inside_counts : outside_counts);
    }
  }
  HistogramSet outside, inside;
  outside_counts.add_into(&outside);
  inside_counts.add_into(&inside);
  *brightness = brightness_cut(settings, outside.dark, outside.bright, outside.flat);
  if (pictures != nullptr) *picture_brightness = brightness_cut(settings, inside.dark, inside.bright, inside.flat);
  return 0;
}

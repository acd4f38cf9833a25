// The automatic brightness; see AutoBrightness.h.
#include "pageprep/AutoBrightness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "internal/BitonalDetail.h"
#include "pageprep/LineFit.h"

using pageprep::bitonal::OwnedImage;
using pageprep::bitonal::trunc_to_int;
using pageprep::bitonal::usable_mask;

namespace {

struct HistogramSet {
  int64_t dark[256] = {};
  int64_t bright[256] = {};
  int32_t flat[256] = {};
};

constexpr uint8_t kPlain = 0;
constexpr uint8_t kEdgeBlack = 0x80;
constexpr uint8_t kEdgeWhite = 0xFF;
constexpr int32_t kReach = 3;  // neighbourhood half width around white edge pixels

// One bit a pixel (MSB first) for the eight class bytes at c: set where
// the byte is an edge pixel that the rule left white (0xFF).
inline uint8_t white_edge_byte(const uint8_t* c) {
  uint64_t t = 0;
  std::memcpy(&t, c, sizeof t);
  t &= t >> 4;
  t &= t >> 2;
  t &= t >> 1;
  t &= 0x0101010101010101ull;  // bit 0 of each byte: all eight bits were set
  // Gathers bit 0 of byte k into bit 63 - k (the positions are distinct,
  // so nothing carries).
  return static_cast<uint8_t>((t * 0x8040201008040201ull) >> 56);
}

// Marks every pixel within kReach (in x and y) of an edge pixel that the
// rule left white, for the rows of the quadrilateral: per row the edge
// pixels of the span as bits, widened by kReach to either side, ORed into
// the seven mask rows around it.
void mark_edge_neighbourhood(const image_record& cls, const page_quad& quad, int32_t y_first, int32_t y_end,
                             image_record* mask) {
  const int32_t width = cls.width;
  std::vector<uint8_t> edges(static_cast<size_t>(mask->bytes_per_row) + 2, 0);
  std::vector<uint8_t> spread(static_cast<size_t>(mask->bytes_per_row), 0);
  uint8_t* e = edges.data() + 1;  // e[-1] and e[bytes] stay 0
  for (int32_t y = y_first; y < y_end; ++y) {
    int32_t xl = 0, xr = 0;
    quad_row_span(y, quad, &xl, &xr);
    if (xl > width || xr < 0) continue;
    const int32_t lo = std::min(std::max(xl, 8), width - 8);
    const int32_t hi = std::max(8, std::min(xr, width - 8));
    if (lo >= hi) continue;
    // Bytes lo / 8 .. (hi - 1) / 8 hold the span; hi <= width - 8 keeps
    // every 8-byte read inside the row.
    const uint8_t* c = cls.rows[y];
    const int32_t first = lo >> 3, last = (hi - 1) >> 3;
    bool any = false;
    for (int32_t i = first; i <= last; ++i) any |= (e[i] = white_edge_byte(c + 8 * i)) != 0;
    if (!any) continue;
    e[first] &= static_cast<uint8_t>(0xFF >> (lo & 7));
    e[last] &= static_cast<uint8_t>(0xFF << (7 - ((hi - 1) & 7)));
    // Pixel x is marked when any of x - 3 .. x + 3 is an edge pixel; the
    // marks stay within bytes first - 1 .. last + 1.
    const int32_t from = first - 1, to = last + 1;
    for (int32_t i = from; i <= to; ++i) {
      const uint32_t window = (uint32_t{e[i - 1]} << 16) | (uint32_t{e[i]} << 8) | e[i + 1];
      uint32_t m = window;
      for (int32_t s = 1; s <= kReach; ++s) m |= (window << s) | (window >> s);
      spread[i] = static_cast<uint8_t>(m >> 8);
    }
    const uint8_t* marks = spread.data();
    for (int32_t r = y - kReach; r <= y + kReach; ++r) {
      uint8_t* out = mask->rows[r];
      int32_t i = from;
      for (; i + 8 <= to + 1; i += 8) {  // eight mask bytes at a time
        uint64_t a = 0, b = 0;
        std::memcpy(&a, out + i, sizeof a);
        std::memcpy(&b, marks + i, sizeof b);
        a |= b;
        std::memcpy(out + i, &a, sizeof a);
      }
      for (; i <= to; ++i) out[i] |= marks[i];
    }
    std::fill(e + first, e + last + 1, 0);
  }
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
  OwnedImage near_edges;
  const int32_t r =
      alloc_image(near_edges.get(), 1, 1, grey.width, grey.height, grey.x_dpi, grey.y_dpi, grey.reserved, 1);
  if (r < 0) return r;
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
  if (grey.width >= 16) mark_edge_neighbourhood(cls, quad, y_first, y_end, near_edges.get());

  HistogramSet outside, inside;
  const int32_t width = grey.width;
  for (int64_t y = y_first; y < y_end; y += n) {
    int32_t xl = 0, xr = 0;
    quad_row_span(static_cast<int32_t>(y), quad, &xl, &xr);
    if (xl > width || xr < 0) continue;
    xl = std::clamp(xl, 0, width - 1);
    xr = std::clamp(xr, 0, width - 1);
    const uint8_t* c0 = cls.rows[y];
    const uint8_t* const c_up = cls.rows[y - 1];
    const uint8_t* const c_down = cls.rows[y + 1];
    const uint8_t* const g_up = grey.rows[y - 1];
    const uint8_t* const g_mid = grey.rows[y];
    const uint8_t* const g_down = grey.rows[y + 1];
    const uint8_t* near_row = near_edges->rows[y];
    const uint8_t* picture_row = pictures ? pictures->rows[y] : nullptr;
    const uint8_t* background_row = scanner_background ? scanner_background->rows[y] : nullptr;
    for (int64_t x = int64_t{xl} + n; x < int64_t{xr} - n; x += n) {
      const int32_t xi = static_cast<int32_t>(x);
      if (background_row && background_row[xi >> 3] != 0) continue;
      HistogramSet& set = (picture_row && picture_row[xi >> 3] != 0xFF) ? inside : outside;
      const uint8_t v = c0[xi];
      if (v == kPlain) {
        ++set.flat[g_mid[xi]];
        continue;
      }
      int64_t* side = nullptr;
      if (v == kEdgeWhite) side = set.bright;
      else if (v == kEdgeBlack && pageprep::bitonal::bit_white(near_row, xi)) side = set.dark;
      if (side == nullptr) continue;
      // The eight neighbours that are plain; counted without a branch, as
      // edge and plain pixels mix irregularly.
      auto count = [side](const uint8_t* c, const uint8_t* g, int32_t at) { side[g[at]] += c[at] == kPlain; };
      count(c_up, g_up, xi - 1);
      count(c_up, g_up, xi);
      count(c_up, g_up, xi + 1);
      count(c0, g_mid, xi - 1);
      count(c0, g_mid, xi + 1);
      count(c_down, g_down, xi - 1);
      count(c_down, g_down, xi);
      count(c_down, g_down, xi + 1);
    }
  }
  *brightness = brightness_cut(settings, outside.dark, outside.bright, outside.flat);
  if (pictures != nullptr) *picture_brightness = brightness_cut(settings, inside.dark, inside.bright, inside.flat);
  return 0;
}

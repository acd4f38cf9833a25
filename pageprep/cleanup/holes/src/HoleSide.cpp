// Hole detection of one side: the working 1-bit image in which scanner
// background is black, its working resolution, and the mapping of the
// found holes back to the input image.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pageprep/BitonalCleanup.h"
#include "pageprep/BitonalMorphology.h"
#include "pageprep/BitonalScale.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/PageBackground.h"
#include "pageprep/PunchHoles.h"

page_quad whole_image_quad(const image_record& image) {
  page_quad q{};
  q.found = 0;
  q.tl = {0, 0};
  q.tr = {static_cast<double>(image.width), 0};
  q.bl = {0, static_cast<double>(image.height)};
  q.br = {static_cast<double>(image.width), static_cast<double>(image.height)};
  return q;
}

void hole_outline_from_detection(const image_record& image, const page_detect_results& detect, page_quad* quad,
                                 uint8_t* background) {
  *quad = detect.page;
  // The stored median is blue, green, red; a gray page uses the first.
  const uint8_t* m = detect.scanner_bkg.median;
  if (image.bits_per_pixel == 1) {
    background[0] = background[1] = background[2] = detect.scanner_bkg.is_black == 1 ? 0 : 255;
  } else if (image.samples_per_pixel >= 3) {
    background[0] = m[0];
    background[1] = m[1];
    background[2] = m[2];
  } else {
    background[0] = background[1] = background[2] = m[0];
  }
}

void scale_quad_corners(page_quad quad, page_quad* out, double factor) {
  *out = quad;
  for (quad_point* p : {&out->tl, &out->tr, &out->bl, &out->br}) {
    p->x *= factor;
    p->y *= factor;
  }
}

void rescale_hole_records(punch_hole_record* records, int32_t count, double factor) {
  for (int32_t i = 0; i < count; ++i) {
    punch_hole_record& h = records[i];
    for (int32_t* v : {&h.x0, &h.y0, &h.x1, &h.y1, &h.cx, &h.cy, &h.size, &h.rx, &h.ry})
      *v = static_cast<int32_t>(*v / factor + 0.5);
  }
}

uint8_t background_threshold(const uint8_t* page, const uint8_t* background, uint8_t low, uint8_t high) {
  int32_t t = 0;
  for (int c = 0; c < 3; ++c) t = std::max(t, int32_t{page[c]} - int32_t{background[c]});
  t /= 2;
  if (t < low) t = low;
  if (t >= high) t = high;
  return static_cast<uint8_t>(t);
}

namespace {

double edge_slope_factor(const page_quad& q) {
  const double dy = q.bl.y - q.tl.y;
  const double s = dy != 0 ? (q.bl.x - q.tl.x) / dy : 0.0;
  return std::sqrt(1 + s * s);
}

// Clears the bit of every pixel in [from, to) whose channels are all below
// their limits, a byte of the 1-bit row at a time.
template <int Channels>
void mark_dark_pixels(const uint8_t* src, uint8_t* dst, int32_t from, int32_t to, const int32_t* limit) {
  const int32_t l0 = limit[0], l1 = limit[1], l2 = limit[2];
  int32_t x = from;
#if defined(__SSE2__)
  if constexpr (Channels == 1) {
    // Whole bytes, sixteen pixels at a time: a signed compare of the
    // pixels moved by -128 against the limit moved alike, the sign bits
    // gathered and each byte's bits put in pixel order (first pixel high).
    static constexpr auto kReversed = [] {
      std::array<uint8_t, 256> t{};
      for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 8; ++b) t[static_cast<size_t>(v)] |= static_cast<uint8_t>(((v >> b) & 1) << (7 - b));
      return t;
    }();
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i bound = _mm_set1_epi8(static_cast<char>(std::min(l0, 256) - 1 - 128));
    while (x < to && (x & 7) != 0) {
      if (src[x] < l0) dst[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
      ++x;
    }
    for (; x + 16 <= to; x += 16) {
      const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), bias);
      // pixel < limit  <=>  pixel <= limit - 1 (limit 0: none)
      const __m128i dark = l0 <= 0 ? _mm_setzero_si128() : _mm_or_si128(_mm_cmplt_epi8(v, bound), _mm_cmpeq_epi8(v, bound));
      const int32_t bits = _mm_movemask_epi8(dark);
      dst[x >> 3] &= static_cast<uint8_t>(~kReversed[static_cast<size_t>(bits & 0xFF)]);
      dst[(x >> 3) + 1] &= static_cast<uint8_t>(~kReversed[static_cast<size_t>((bits >> 8) & 0xFF)]);
    }
  }
#endif
  while (x < to) {
    const int32_t byte = x >> 3, end = std::min(to, 8 * byte + 8);
    uint32_t dark = 0;
    for (; x < end; ++x) {
      const uint8_t* p = src + Channels * x;
      bool d = p[0] < l0;
      if constexpr (Channels == 3) d = d && p[1] < l1 && p[2] < l2;
      dark |= uint32_t{d} << (7 - (x & 7));
    }
    dst[byte] &= static_cast<uint8_t>(~dark);
  }
}

}  // namespace

int32_t binarize_margin_band(image_record image, page_quad quad, punch_hole_settings s, uint8_t* background,
                             uint8_t* threshold, image_record* out) {
  uint8_t page[3] = {255, 255, 255};
  int32_t r = estimate_page_background_color(image, quad, s.Step_In, 8, 32, page);
  if (r != 0) return r;
  if (image.bits_per_pixel != 8 && image.bits_per_pixel != 24) return -9;
  const int32_t channels = image.bits_per_pixel == 24 ? 3 : 1;
  const int32_t bpp = channels;
  const int32_t w = image.width, h = image.height;
  // Scanner background beside the page, every 16th row.
  int64_t sums[3] = {0, 0, 0}, pixels = 0, rows = 0;
  for (int32_t y = 0; y < h; y += 16) {
    int32_t left, right;
    quad_row_span(y, quad, &left, &right);
    if (left == kEmptyLeft || right == kEmptyRight || left > right) continue;
    ++rows;
    const uint8_t* row = image.rows[y];
    auto add = [&](int32_t from, int32_t to) {
      for (int32_t x = from; x < to; ++x) {
        for (int c = 0; c < channels; ++c) sums[c] += row[x * bpp + c];
        ++pixels;
      }
    };
    // Both bands clipped to the row: the outline may lie beside or beyond
    // the image, and a band there has no pixels.
    auto clip = [w](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, 0, w)); };
    add(clip(int64_t{left} - 32), clip(int64_t{left} - 16));
    add(clip(int64_t{right} + 16), clip(int64_t{right} + 32));
  }
  if (pixels > rows)
    for (int c = 0; c < channels; ++c) background[c] = static_cast<uint8_t>(sums[c] / pixels);
  if (channels == 1) background[1] = background[2] = background[0];
  const uint8_t t = background_threshold(page, background, s.Scanner_Bkg_Thr1, s.Scanner_Bkg_Thr2);
  *threshold = t;
  r = alloc_image(out, 1, 1, w, h, image.x_dpi, image.y_dpi, image.reserved, 0);
  if (r != 0) return r;
  for (int32_t y = 0; y < h; ++y) std::memset(out->rows[y], 0xFF, static_cast<size_t>(out->bytes_per_row));
  const int32_t dpi = image.x_dpi;
  const double f = edge_slope_factor(quad);
  page_quad outer = quad, inner = quad;
  shrink_quad(-static_cast<double>(static_cast<int32_t>(s.Step_In * f * dpi / 300)), &outer);
  const int32_t inward = dpi * s.Max_Hole_Diameter / 300 + dpi * s.Mask_Width_Hole_Detect / 300 + s.Margin +
                         dpi * s.Step_In / 300;
  shrink_quad(static_cast<double>(static_cast<int32_t>(inward * f)), &inner);
  int32_t limit[3];
  for (int c = 0; c < 3; ++c) limit[c] = int32_t{background[c]} + t;
  for (int32_t y = 0; y < h; ++y) {
    int32_t l1, r1, l2, r2;
    quad_row_span(y, outer, &l1, &r1);
    if (l1 == kEmptyLeft || r1 == kEmptyRight || l1 > r1) continue;
    quad_row_span(y, inner, &l2, &r2);
    const uint8_t* src = image.rows[y];
    uint8_t* dst = out->rows[y];
    auto test = [&](int32_t from, int32_t to) {
      if (channels == 1) mark_dark_pixels<1>(src, dst, std::max(from, 0), std::min(to, w), limit);
      else mark_dark_pixels<3>(src, dst, std::max(from, 0), std::min(to, w), limit);
    };
    if (l2 == kEmptyLeft || r2 == kEmptyRight || l2 > r2) {
      test(l1, r1);
    } else {
      test(l1, std::min(l2, w));
      test(std::max(r2, 0), r1);
    }
  }
  r = close_bitonal_gaps(out);
  if (r == 0) r = dilate_black_3x3(out, nullptr);
  return r;
}

int32_t detect_side_holes(image_record image, page_quad quad, punch_hole_settings s, uint8_t* background,
                          uint8_t* threshold, punch_hole_record* records, int32_t* count, int32_t limit) {
  *threshold = 0;
  *count = 0;
  if (!is_valid_image(image) || image.x_dpi <= 0 || image.y_dpi <= 0) return -9;
  double factor = 1;
  // The level a hole shows: the backing colour, or black when the backing
  // read as light and 64 stands in for it (nothing beside the whole-image
  // outline is sampled then).
  bool backing_unknown = false;
  if (background[0] > 128) {
    backing_unknown = true;
    const page_quad whole = whole_image_quad(image);
    quad.found = whole.found;
    quad.tl = whole.tl;
    quad.tr = whole.tr;
    quad.bl = whole.bl;
    quad.br = whole.br;
    background[0] = background[1] = background[2] = 64;
  }
  image_record work, scaled, mask;
  init_image_record(&work);
  init_image_record(&scaled);
  init_image_record(&mask);
  bool own_work = false;
  int32_t r = 0;
  if (image.bits_per_pixel == 1) {
    work = image;
  } else {
    r = binarize_margin_band(image, quad, s, background, threshold, &work);
    own_work = true;
  }
  image_record* search = &work;
  if (r == 0) {
    const int32_t dpi = work.x_dpi;
    if (dpi < 80) {
      r = upscale_bitonal_by_4(work, &scaled), factor = 4, search = &scaled;
    } else if (dpi < 160) {
      r = upscale_bitonal_by_2(work, &scaled), factor = 2, search = &scaled;
    } else if (dpi >= 450) {
      r = subsample_bitonal_by_2(work, &scaled), factor = 0.5, search = &scaled;
    }
  }
  if (r == 0) {
    page_quad scaled_quad;
    scale_quad_corners(quad, &scaled_quad, factor);
    r = find_holes(*search, scaled_quad, s, &mask, records, count, limit);
    if (r >= 0) {
      rescale_hole_records(records, *count, factor);
      // A dark printed dot of a hole's size converts like one; a hole shows
      // the backing and so has its level: within a quarter of the threshold
      // of a backing level that was measured (a median over a disc moves by
      // a level or two with the scanner's noise), within half of it of
      // black when the level is unknown (it read as light, or as 0: no
      // page detection stored it and none was measured beside the page).
      const uint8_t black[3] = {0, 0, 0};
      if (background[0] == 0 && background[1] == 0 && background[2] == 0) backing_unknown = true;
      const uint8_t* backing = backing_unknown ? black : background;
      const int32_t tolerance = backing_unknown ? *threshold / 2 : *threshold / 4;
      for (int32_t i = 0; i < *count; ++i)
        if (records[i].type == 1 && records[i].from_column == 0 &&
            hole_shows_backing(image, records[i], backing, tolerance) != 1)
          records[i].type = 0;
      for (int32_t m = 0; m < 4; ++m) refine_margin_holes(image, background, *threshold, *count, records, m);
    }
  }
  if (r < 0) *count = 0;
  free_image_record(&scaled);
  if (own_work) free_image_record(&work);
  free_image_record(&mask);
  return r;
}

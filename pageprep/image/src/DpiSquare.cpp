// DPI squaring and colour planes; see DpiSquare.h.
#include "pageprep/DpiSquare.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/ImageBuffers.h"
#include "pageprep/QuarterTurn.h"

using namespace pageprep::detail;

namespace {

// Stretches the axis with the lower resolution until both resolutions match, and moves bytes
// between interleaved colour images and 8-bit planes. square_image_dpi picks the route: bitonal
// images repeat whole rows, turned first when the columns are the sparse axis, while gray and
// colour images blend neighbouring samples with weights from tap. The stretching functions obtain
// their output from allocate_image; the plane functions write into images that must already have
// pixels and fit.
constexpr int32_t kEqualResolutions = 3;
constexpr int32_t kNotBitonal = -6;
constexpr int32_t kNotLowerY = -3;

// Interpolation position: the two source indices and their weights.
struct Tap {
  int32_t lo, hi;
  // The weights sum to `low` and are meaningful only when lo and hi differ; with lo == hi, w_lo
  // can be zero or negative, so callers test the indices before casting to unsigned.
  int64_t w_lo, w_hi;
};

// Output position j of n for a stretch from resolution `low` to `high`
// over `size` source positions.
Tap tap(int64_t j, int64_t low, int64_t high, int32_t size) {
  // In units of 1 / high source positions, output j covers t up to t + low. With low < high that
  // span touches at most two source positions, and each weight is the part of the span lying in
  // one of them.
  const int64_t t = j * low;
  Tap p{static_cast<int32_t>(t / high), static_cast<int32_t>((t + low) / high), 0, 0};
  p.w_lo = int64_t{p.hi} * high - t;
  // For low 200, high 300 and j = 1: t = 200, lo = 0, hi = 400 / 300 = 1, giving w_lo = 100 and
  // w_hi = 100, an even blend.
  p.w_hi = (t + low) - int64_t{p.hi} * high;
  // The last span may end exactly at the image edge, where hi equals size. Clamping after the
  // weights are computed makes lo == hi there, which callers treat as a plain copy.
  p.lo = std::min(p.lo, size - 1);
  p.hi = std::min(p.hi, size - 1);
  return p;
}

// floor(n / d) by a multiplication, exact for d < 2^16 and n < 2^24 (n is
// at most 255 x d here): with m = ceil(2^40 / d) the error of n m / 2^40
// stays below 1 / d. Larger divisors divide.
class ExactDivider {
 public:
  // m_ stays 0 for divisors outside the range, which operator() takes as the sign to divide.
  explicit ExactDivider(int64_t d) : d_(d), m_(d > 0 && d < (1 << 16) ? ((uint64_t{1} << 40) + d - 1) / d : 0) {}
  uint8_t operator()(uint32_t n) const {
    // The product stays near 255 x 2^40 at most, well inside 64 bits, and the quotient fits a byte
    // because n is a weighted sum whose weights add up to d. The result is truncated, not rounded.
    return static_cast<uint8_t>(m_ != 0 ? (n * m_) >> 40 : n / d_);
  }

 private:
  int64_t d_;
  uint64_t m_;
};

// Needs y_dpi < x_dpi, both positive. Blending runs byte by byte within a column, so gray and
// colour rows need no separate handling.
int32_t stretch_rows(const image_record& s, image_record* out) {
  const int64_t x = s.x_dpi, y = s.y_dpi;
  const int64_t h2 = int64_t{s.height} * x / y;
  if (h2 < 1 || h2 > INT32_MAX) return kWrongFormat;
  const int32_t result = allocate_image(out, s.bits_per_pixel, s.samples_per_pixel, s.width, static_cast<int32_t>(h2),
                                        s.x_dpi, s.x_dpi, s.reserved, false);
  if (result != kOk) return result;
  // The whole row, padding included, as far as both rows reach.
  const size_t bytes = static_cast<size_t>(std::min(s.bytes_per_row, out->bytes_per_row));
  for (int64_t j = 0; j < h2; ++j) {
    const Tap p = tap(j, y, x, s.height);
    uint8_t* dst = out->rows[j];
    if (p.lo == p.hi) {
      std::memcpy(dst, s.rows[p.lo], bytes);
      continue;
    }
    const uint8_t* a = s.rows[p.lo];
    const uint8_t* b = s.rows[p.hi];
    // A weight of 0 leaves the other row whole (the weights sum to y).
    if (p.w_hi == 0 || p.w_lo == 0) {
      std::memcpy(dst, p.w_hi == 0 ? a : b, bytes);
      continue;
    }
    const ExactDivider divide(y);
    const uint32_t w_hi = static_cast<uint32_t>(p.w_hi), w_lo = static_cast<uint32_t>(p.w_lo);
    for (size_t i = 0; i < bytes; ++i) dst[i] = divide(b[i] * w_hi + a[i] * w_lo);
  }
  return kOk;
}

// The counterpart for x_dpi < y_dpi. Here neighbours lie one pixel apart, so the pixel step
// matters.
int32_t stretch_columns(const image_record& s, image_record* out) {
  const int64_t x = s.x_dpi, y = s.y_dpi;
  const int64_t w2 = int64_t{s.width} * y / x;
  // The quarter limit keeps index times step, at up to 4 bytes a pixel, within int32_t; the source
  // width is never above w2.
  if (w2 < 1 || w2 > INT32_MAX / 4) return kWrongFormat;
  const int32_t result = allocate_image(out, s.bits_per_pixel, s.samples_per_pixel, static_cast<int32_t>(w2),
                                        s.height, s.y_dpi, s.y_dpi, s.reserved, false);
  if (result != kOk) return result;
  // Positions depend on the column alone, so they are computed once and reused for every row.
  std::vector<Tap> taps;
  try {
    taps.resize(static_cast<size_t>(w2));
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  for (int64_t i = 0; i < w2; ++i) taps[i] = tap(i, x, y, s.width);
  const int32_t step = s.samples_per_pixel == 1 ? 1 : (s.samples_per_pixel == 3 ? 3 : 4);
  // In 4-byte pixels just the first three bytes are written; the fourth keeps what the allocation
  // left there.
  const int32_t channels = step == 1 ? 1 : 3;
  const ExactDivider divide(x);
  for (int32_t r = 0; r < s.height; ++r) {
    const uint8_t* src = s.rows[r];
    uint8_t* dst = out->rows[r];
    for (int64_t i = 0; i < w2; ++i) {
      const Tap& p = taps[i];
      const uint8_t* a = src + p.lo * step;
      const uint8_t* b = src + p.hi * step;
      uint8_t* d = dst + i * step;
      // A zero w_hi means the span ends exactly where hi begins, so the lower pixel is taken
      // whole.
      if (p.lo == p.hi || p.w_hi == 0) {
        for (int32_t c = 0; c < channels; ++c) d[c] = a[c];
      } else {
        const uint32_t w_hi = static_cast<uint32_t>(p.w_hi), w_lo = static_cast<uint32_t>(p.w_lo);
        for (int32_t c = 0; c < channels; ++c) d[c] = divide(b[c] * w_hi + a[c] * w_lo);
      }
    }
  }
  return kOk;
}

// A full plane covers the image; a half plane is read at clamped positions,
// so any size fits.
bool plane_fits(const image_record* plane, const image_record& like, int32_t divisor) {
  if (plane == nullptr || plane->bits_per_pixel != 8 || !has_pixels(*plane)) return false;
  return divisor > 1 || (plane->width >= like.width && plane->height >= like.height);
}

int32_t colour_step(const image_record& r) { return r.samples_per_pixel == 3 ? 3 : 4; }

}  // namespace

// Packed bits cannot be blended, so rows are repeated whole. At 204 by 98 dpi, 100 rows become
// 208: output rows 0 to 2 copy source row 0, and row 3 copies row 294 / 204 = 1.
int32_t replicate_rows_1bit(image_record image, image_record* out) {
  if (image.bits_per_pixel != 1) return kNotBitonal;
  if (!(image.y_dpi < image.x_dpi)) return kNotLowerY;
  if (out == nullptr || !has_pixels(image) || image.y_dpi <= 0) return kWrongFormat;
  const int64_t x = image.x_dpi, y = image.y_dpi;
  const int64_t h2 = int64_t{image.height} * x / y;
  if (h2 > INT32_MAX) return kNoMemory;
  const int32_t result = allocate_image(out, 1, image.samples_per_pixel, image.width, static_cast<int32_t>(h2),
                                        image.x_dpi, image.x_dpi, image.reserved, false);
  if (result != kOk) return result;
  const size_t bytes = static_cast<size_t>(std::min(image.bytes_per_row, out->bytes_per_row));
  for (int64_t j = 0; j < h2; ++j)
    std::memcpy(out->rows[j], image.rows[std::min<int64_t>(j * y / x, image.height - 1)], bytes);
  return kOk;
}

// Equal resolutions return kEqualResolutions before anything else is checked, leaving `out`
// untouched, so a caller must not expect a copy in that case.
int32_t square_image_dpi(image_record image, image_record* out) {
  if (image.x_dpi == image.y_dpi) return kEqualResolutions;
  if (out == nullptr || !has_pixels(image) || image.x_dpi <= 0 || image.y_dpi <= 0) return kWrongFormat;
  if (image.bits_per_pixel == 1) {
    if (image.y_dpi < image.x_dpi) return replicate_rows_1bit(image, out);
    // Both records start zeroed because both are released on every path, even when a failed step
    // left one unfilled.
    image_record turned{}, stretched{};
    int32_t result = rotate_pixels_three_quarters(image, &turned);
    // Columns have become rows here, so the row repeater can do the work; the final quarter turn
    // completes a full circle and restores the orientation.
    if (result == kOk) result = replicate_rows_1bit(turned, &stretched);
    if (result == kOk) result = rotate_pixels_one_quarter(stretched, out);
    release_image(&turned);
    release_image(&stretched);
    return result;
  }
  const bool colour = image.bits_per_pixel >= 24 && (image.samples_per_pixel == 3 || image.samples_per_pixel == 4);
  if (!(image.bits_per_pixel == 8 && image.samples_per_pixel == 1) && !colour) return kWrongFormat;
  // Equality was ruled out above, so the second branch means x_dpi < y_dpi, as tap's low and high
  // require.
  return image.y_dpi < image.x_dpi ? stretch_rows(image, out) : stretch_columns(image, out);
}

// Plane k receives byte k of each pixel, whatever channel that is. Planes may be larger than the
// image; the excess is left alone.
int32_t split_color_planes(image_record image, image_record* plane0, image_record* plane1, image_record* plane2) {
  image_record* planes[3] = {plane0, plane1, plane2};
  if (!has_pixels(image) || image.bits_per_pixel < 24) return kWrongFormat;
  for (image_record* p : planes)
    if (!plane_fits(p, image, 1)) return kWrongFormat;
  const int32_t step = colour_step(image);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      for (int32_t k = 0; k < 3; ++k) planes[k]->rows[y][x] = image.rows[y][static_cast<size_t>(step) * x + k];
  return kOk;
}

// The inverse of split_color_planes, sized by the destination. A fourth byte in its pixels is not
// written.
int32_t interleave_planes(image_record plane0, image_record plane1, image_record plane2, image_record* destination) {
  if (destination == nullptr || !has_pixels(*destination) || destination->bits_per_pixel < 24) return kWrongFormat;
  const image_record* planes[3] = {&plane0, &plane1, &plane2};
  for (const image_record* p : planes)
    if (!plane_fits(p, *destination, 1)) return kWrongFormat;
  const int32_t step = colour_step(*destination);
  for (int32_t y = 0; y < destination->height; ++y)
    for (int32_t x = 0; x < destination->width; ++x)
      for (int32_t k = 0; k < 3; ++k) destination->rows[y][static_cast<size_t>(step) * x + k] = planes[k]->rows[y][x];
  return kOk;
}

// Planes 0 and 2 are enlarged by repetition: each of their pixels serves a 2 by 2 block, while
// plane 1 supplies a byte for every pixel.
int32_t interleave_planes_half(image_record half0, image_record plane1, image_record half2,
                               image_record* destination) {
  if (destination == nullptr || !has_pixels(*destination) || destination->bits_per_pixel < 24) return kWrongFormat;
  if (!plane_fits(&half0, *destination, 2) || !plane_fits(&plane1, *destination, 1) ||
      !plane_fits(&half2, *destination, 2))
    return kWrongFormat;
  const int32_t step = colour_step(*destination);
  // Columns up to `paired` take their half-plane bytes without clamping, two
  // destination pixels per half pixel; the rest (if any) clamp to the last.
  const int32_t paired = std::min({destination->width, 2 * half0.width, 2 * half2.width});
  for (int32_t y = 0; y < destination->height; ++y) {
    // Clamping repeats the last half row when the half plane is too short for the destination.
    const uint8_t* h0 = half0.rows[std::min(y / 2, half0.height - 1)];
    const uint8_t* h2 = half2.rows[std::min(y / 2, half2.height - 1)];
    const uint8_t* full = plane1.rows[y];
    uint8_t* p = destination->rows[y];
    int32_t x = 0;
    if (step == 3) {
      for (; x < paired; ++x, p += 3) {
        p[0] = h0[x >> 1];
        p[1] = full[x];
        p[2] = h2[x >> 1];
      }
    }
    // Finishes the row after the 3-byte loop, or does all of it for 4-byte pixels. With width 5
    // and half planes 2 wide, `paired` is 4 and x = 4 reads min(2, 1) = 1, the last half pixel.
    for (; x < destination->width; ++x) {
      uint8_t* q = destination->rows[y] + static_cast<size_t>(step) * x;
      q[0] = h0[std::min(x / 2, half0.width - 1)];
      q[1] = full[x];
      q[2] = h2[std::min(x / 2, half2.width - 1)];
    }
  }
  return kOk;
}

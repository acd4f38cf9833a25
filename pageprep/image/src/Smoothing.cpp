// 3 x 3 smoothing: driver, plain two-pass kernels and the one-pass form;
// see Smoothing.h.
#include "pageprep/Smoothing.h"

#include <cstring>
#include <new>
#include <vector>

#include "internal/ImageBuffers.h"
#include "internal/SmoothingRows.h"
#include "pageprep/CpuFeatures.h"

namespace pageprep::detail {

// Gray images narrower than this take the one-pass form.
constexpr int32_t kTwoPassMinWidth = 16;
// The two-pass form works on groups of this many bytes.
constexpr int32_t kGroup = 8;

// The sum is formed in int, at most 1020, and the shift rounds down: 10, 20, 31 give 81 >> 2 = 20.
void smooth_vertical_plain(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* v, int32_t n) {
  for (int32_t x = 0; x < n; ++x) v[x] = static_cast<uint8_t>((up[x] + 2 * mid[x] + down[x]) >> 2);
}

// v and out must be different buffers, because v[x - 1] is read after out[x - 1] is written. The
// end values pass through unsmoothed.
void smooth_horizontal_plain(const uint8_t* v, uint8_t* out, int32_t n) {
  if (n <= 0) return;
  for (int32_t x = 1; x <= n - 2; ++x) out[x] = static_cast<uint8_t>((v[x - 1] + 2 * v[x] + v[x + 1]) >> 2);
  out[0] = v[0];
  out[n - 1] = v[n - 1];
}

int32_t smooth_two_pass_with(bool vector_form, const uint8_t* const* rows, uint8_t* const* out_rows, int32_t w,
                             int32_t h, int32_t bytes_per_row) {
  // Only whole groups are smoothed: 30 bytes a row give e = 24.
  const int32_t e = bytes_per_row / kGroup * kGroup;
  std::vector<uint8_t> v;
  try {
    v.resize(static_cast<size_t>(e) + 1);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  // The outer rows lack a neighbour above or below, so they are copied, padding included.
  std::memcpy(out_rows[0], rows[0], static_cast<size_t>(bytes_per_row));
  if (h > 1) std::memcpy(out_rows[h - 1], rows[h - 1], static_cast<size_t>(bytes_per_row));
  for (int32_t y = 1; y + 1 < h; ++y) {
    if (vector_form) {
      smooth_vertical_sse2(rows[y - 1], rows[y], rows[y + 1], v.data(), e);
      smooth_horizontal_sse2(v.data(), out_rows[y], e);
    } else {
      smooth_vertical_plain(rows[y - 1], rows[y], rows[y + 1], v.data(), e);
      smooth_horizontal_plain(v.data(), out_rows[y], e);
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    // If the row is a multiple of the group, the passes ran to its end and only the last pixel is
    // restored; at w = 30 in 32 bytes it had been mixed with padding. Otherwise the columns from e
    // on, which no pass wrote, come from the source.
    if (bytes_per_row % kGroup == 0) out_rows[y][w - 1] = rows[y][w - 1];
    else if (e < w) std::memcpy(out_rows[y] + e, rows[y] + e, static_cast<size_t>(w - e));
  }
  return kOk;
}

void smooth_one_pass_row_plain(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                               int32_t step) {
  // The fourth byte of a four-byte pixel is not smoothed and keeps what the caller copied into
  // out.
  const int32_t channels = step == 4 ? 3 : step;
  for (int32_t x = 2; x + 2 < w; ++x)
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t i = step * x + c;
      // The weights 1 2 1, 2 4 2, 1 2 1 add up to 16, so a lone 160 among zeros becomes 40.
      // Rounding happens once here, but after each pass in the two-pass form.
      const int32_t sum = up[i - step] + 2 * up[i] + up[i + step] +
                          2 * (row[i - step] + 2 * row[i] + row[i + step]) + down[i - step] + 2 * down[i] +
                          down[i + step];
      out[i] = static_cast<uint8_t>(sum / 16);
    }
}

int32_t smooth_one_pass_with(bool vector_form, const uint8_t* const* rows, uint8_t* const* out_rows, int32_t w,
                             int32_t h, int32_t step) {
  std::vector<uint16_t> sums;
  if (vector_form) {
    try {
      sums.resize(static_cast<size_t>(w) * step + 16);
    } catch (const std::bad_alloc&) {
      return kNoMemory;
    }
  }
  const size_t data = static_cast<size_t>(w) * step;
  // Copying first supplies the two-pixel frame that the smoothing loops leave out; an image under
  // five rows high stays a plain copy. Source and destination must not share memory, since later
  // rows still read the unsmoothed ones.
  for (int32_t y = 0; y < h; ++y) std::memcpy(out_rows[y], rows[y], data);
  for (int32_t y = 2; y + 2 < h; ++y) {
    if (vector_form) smooth_one_pass_row_sse2(rows[y - 1], rows[y], rows[y + 1], out_rows[y], w, step, sums.data());
    else smooth_one_pass_row_plain(rows[y - 1], rows[y], rows[y + 1], out_rows[y], w, step);
  }
  return kOk;
}

}  // namespace pageprep::detail

int32_t smooth_image_3x3(image_record source, image_record* destination) {
  using namespace pageprep::detail;
  if (source.bits_per_pixel == 1 || destination == nullptr || !has_pixels(source) || !has_pixels(*destination))
    return kWrongFormat;
  const image_record& d = *destination;
  // The destination must already be allocated with the same layout. Equal bytes_per_row matters
  // because the two-pass form copies and smooths by that length in both images.
  if (d.width != source.width || d.height != source.height || d.bits_per_pixel != source.bits_per_pixel ||
      d.samples_per_pixel != source.samples_per_pixel || d.bytes_per_row != source.bytes_per_row)
    return kWrongFormat;
  const int32_t step = pixel_step(source);
  if (source.bits_per_pixel == 8 && step == 1) {
    // The choice shows in the result: two passes smooth up to the second row from the edge, one
    // pass leaves two rows unchanged at top and bottom.
    if (source.width >= kTwoPassMinWidth && cpu_has_mmx())
      return smooth_two_pass_with(true, source.rows, destination->rows, source.width, source.height,
                                  source.bytes_per_row);
    return smooth_one_pass_with(true, source.rows, destination->rows, source.width, source.height, 1);
  }
  if (step != 3 && step != 4) return kWrongFormat;
  return smooth_one_pass_with(true, source.rows, destination->rows, source.width, source.height, step);
}

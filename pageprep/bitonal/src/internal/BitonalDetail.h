// Helpers that several steps of the bitonal conversion share: conversions
// of page coordinates to integers, the masked sampling grid of the
// histograms, mask byte access and small owned image records.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

namespace pageprep::bitonal {

// A double truncated toward zero, held within the 32-bit range (NaN gives
// 0), so that coordinates from outside cannot overflow a conversion.
inline int32_t trunc_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline bool has_rows(const image_record* image) { return image != nullptr && image->rows != nullptr; }

// A mask that can be read at every pixel of an image of this size.
inline const image_record* usable_mask(const image_record* mask, int32_t width, int32_t height) {
  if (!has_rows(mask) || mask->bits_per_pixel != 1 || mask->width < width || mask->height < height) return nullptr;
  return mask;
}

inline bool bit_white(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void set_bit_white(uint8_t* row, int32_t x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
inline void set_bit_black(uint8_t* row, int32_t x) { row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7))); }

// Owns an image record for the length of a scope.
class OwnedImage {
 public:
  OwnedImage() { init_image_record(&record_); }
  ~OwnedImage() { free_image_record(&record_); }
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  image_record* get() { return &record_; }
  image_record& operator*() { return record_; }
  image_record* operator->() { return &record_; }
  bool empty() const { return record_.rows == nullptr; }

 private:
  image_record record_;
};

// The sampling grid of the histograms of the edge pass: rows from the top
// of the quadrilateral in steps of `step` while 3 rows remain below, and
// per row the columns from the row's left crossing in steps of `step` while
// 3 columns remain before its right crossing. A sample is taken only where
// the picture mask's byte holding the column is 0xFF (no picture among its
// eight pixels) and the scanner-background mask's byte is 0. The rows are
// visited from the bottom up: the pass before went down the image, so its
// last rows are still in the cache, and the pass after starts on the rows
// this one read last (counts do not depend on the order).
template <typename Visit>
void for_each_masked_sample(const image_record& grey, const page_quad& quad, const image_record* pictures,
                            const image_record* scanner_background, int32_t step, Visit visit) {
  pictures = usable_mask(pictures, grey.width, grey.height);
  scanner_background = usable_mask(scanner_background, grey.width, grey.height);
  if (step < 1) step = 1;
  const int32_t y_first = trunc_to_int(std::fmax(0.0, std::fmin(quad.tl.y, quad.tr.y)));
  const int32_t y_end = trunc_to_int(std::fmin(static_cast<double>(grey.height), std::fmax(quad.bl.y, quad.br.y)));
  const int64_t below = int64_t{y_end} - 3;  // rows from here on have fewer than 3 below
  if (below <= y_first) return;
  for (int64_t y = y_first + (below - 1 - y_first) / step * step; y >= y_first; y -= step) {
    int32_t xl = 0, xr = 0;
    quad_row_span(static_cast<int32_t>(y), quad, &xl, &xr);
    if (xl > grey.width || xr < 0) continue;
    xl = std::clamp(xl, 0, grey.width - 1);
    xr = std::clamp(xr, 0, grey.width - 1);
    const uint8_t* picture_row = pictures ? pictures->rows[y] : nullptr;
    const uint8_t* background_row = scanner_background ? scanner_background->rows[y] : nullptr;
    for (int64_t i = 0; i < int64_t{xr} - xl - 3; i += step) {
      const int32_t x = xl + static_cast<int32_t>(i);
      if (picture_row && picture_row[x >> 3] != 0xFF) continue;
      if (background_row && background_row[x >> 3] != 0) continue;
      visit(x, static_cast<int32_t>(y));
    }
  }
}

// A page quadrilateral whose coordinates all lie within a wide frame
// around the image (non-finite ones replaced by the image's corners), so
// that the row-crossing arithmetic stays within the integer range.
page_quad usable_page_quad(page_quad quad, int32_t width, int32_t height);

}  // namespace pageprep::bitonal

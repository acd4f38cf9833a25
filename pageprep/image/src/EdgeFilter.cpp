// The edge image; see EdgeFilter.h.
#include "pageprep/EdgeFilter.h"

#include <algorithm>

#include "internal/EdgeFilterRows.h"
#include "internal/ImageBuffers.h"

namespace {

using namespace pageprep::detail;

// Builds an edge image where level areas inside the low and high bounds come out 255 and samples
// darken with contrast. The entry function checks the format, gives the destination a buffer of
// the source's shape, and feeds each interior row with the rows above and below to the SSE2
// routine. That routine passes its leftover pixels to edge_row_plain, so both must compute the
// same bytes.
constexpr int32_t kBitonalSource = -6;

}  // namespace

namespace pageprep::detail {

namespace {

inline int32_t absdiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

}  // namespace

void edge_row_plain(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                    int32_t step, const uint8_t* low, const uint8_t* high) {
  for (int32_t x = 1; x + 1 < w; ++x)
    for (int32_t c = 0; c < step; ++c) {
      const bool open = step == 4 && c == 3;
      const int32_t i = step * x + c;
      const int32_t v = row[i];
      int32_t m = std::max(std::max(absdiff(v, row[i + step]), absdiff(v, row[i - step])),
                           std::max(absdiff(v, down[i]), absdiff(v, up[i])));
      // A sample outside its bounds counts as an edge by its excess: 200 with a high of 180 gives
      // at least 20, so at most 235 is stored. The fourth channel gets bounds 0 and 255, which
      // never add anything.
      m = std::max(m, std::max(v - (open ? 255 : high[c]), (open ? 0 : low[c]) - v));
      out[i] = static_cast<uint8_t>(255 - m);
    }
}

}  // namespace pageprep::detail

namespace {

}  // namespace

int32_t neighbour_difference_filter(image_record source, const uint8_t* low, const uint8_t* high,
                                    image_record* destination) {
  if (source.bits_per_pixel == 1) return kBitonalSource;
  if (destination == nullptr || low == nullptr || high == nullptr || !has_pixels(source)) return kWrongFormat;
  const int32_t step = pixel_step(source);
  if (!(source.bits_per_pixel == 8 || (source.bits_per_pixel == 24 && step == 3) ||
        (source.bits_per_pixel == 32 && step == 4)))
    return kWrongFormat;
  release_image(destination);
  *destination = source;
  // The copied header still points at the source's buffers, so both pointers are cleared before
  // allocation.
  destination->pixels = nullptr;
  destination->rows = nullptr;
  if (allocate_pixels(destination, false) != kOk) return kNoMemory;
  for (int32_t y = 1; y + 1 < source.height; ++y)
    edge_row_sse2(source.rows[y - 1], source.rows[y], source.rows[y + 1], destination->rows[y], source.width, step,
                  low, high);
  return kOk;
}

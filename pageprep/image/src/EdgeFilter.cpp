// The edge image; see EdgeFilter.h.
#include "pageprep/EdgeFilter.h"

#include <algorithm>

#include "internal/ImageBuffers.h"

namespace {

using namespace pageprep::detail;

constexpr int32_t kBitonalSource = -6;

inline int32_t absdiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// Channels C of pixels N bytes apart.
template <int N, int C>
void filter_rows(const image_record& s, image_record& d, const uint8_t* low, const uint8_t* high) {
  const int32_t w = s.width;
  for (int32_t y = 1; y + 1 < s.height; ++y) {
    const uint8_t* up = s.rows[y - 1];
    const uint8_t* row = s.rows[y];
    const uint8_t* down = s.rows[y + 1];
    uint8_t* out = d.rows[y];
    for (int32_t x = 1; x + 1 < w; ++x) {
      for (int c = 0; c < C; ++c) {
        const int32_t i = N * x + c;
        const int32_t v = row[i];
        int32_t m = std::max(std::max(absdiff(v, row[i + N]), absdiff(v, row[i - N])),
                             std::max(absdiff(v, down[i]), absdiff(v, up[i])));
        m = std::max(m, std::max(v - high[c], low[c] - v));
        out[i] = static_cast<uint8_t>(255 - m);
      }
    }
  }
}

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
  destination->pixels = nullptr;
  destination->rows = nullptr;
  if (allocate_pixels(destination, false) != kOk) return kNoMemory;
  if (step == 1) filter_rows<1, 1>(source, *destination, low, high);
  else if (step == 3) filter_rows<3, 3>(source, *destination, low, high);
  else filter_rows<4, 3>(source, *destination, low, high);
  return kOk;
}

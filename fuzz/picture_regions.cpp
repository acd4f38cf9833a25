// Fuzzes the picture-region detection on small fuzzed pages. Input: a
// header of 6 bytes (width, height, sample count, resolution, row padding,
// page kind), then a palette of 16 colours (48 bytes) and the page's
// bytes. Page kinds: raw pixel bytes; palette cells (4 x 4 pixels each,
// one cell a byte, so the block grid sees even areas, edges and regions);
// palette cells with grain. Resolutions run from 0 to 255 dpi, so the block
// size runs from none to 17 pixels and pages of a few blocks are common.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 6, kPalette = 48;
  if (size < kHeader + kPalette + 1 || size > 16384) return 0;
  const int32_t width = 1 + data[0] % 160, height = 1 + data[1] % 160;
  static constexpr int32_t kSamples[4] = {1, 3, 4, 2};
  const int32_t samples = kSamples[data[2] % 4];
  const int32_t dpi = data[3];
  const int32_t kind = data[5] % 3;
  const uint8_t* palette = data + kHeader;
  const uint8_t* bytes = data + kHeader + kPalette;
  const size_t count = size - kHeader - kPalette;

  image_record page;
  init_image_record(&page);
  const int32_t stored_samples = samples == 2 ? 1 : samples;
  if (alloc_image(&page, 8 * stored_samples, stored_samples, width * (samples == 2 ? 2 : 1), height, dpi, dpi, 0,
                  1) < 0)
    return 0;
  const int32_t cells_x = (width + 3) / 4;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = page.rows[y] + int64_t{x} * samples;
      const size_t at = size_t(y) * width + x;
      for (int32_t k = 0; k < std::min(samples, 3); ++k) {
        uint8_t v;
        if (kind == 0) {
          v = bytes[(at * samples + k) % count];
        } else {
          const uint8_t cell = bytes[(size_t(y / 4) * cells_x + x / 4) % count];
          v = palette[(cell % 16) * 3 + k];
          if (kind == 2) v = uint8_t(v ^ (bytes[at % count] & 15));
        }
        p[k] = v;
      }
    }
  image_record view = page;
  if (samples == 2) {
    view.samples_per_pixel = 2;
    view.bits_per_pixel = 16;
    view.width = width;
  }
  view.bytes_per_row -= std::min<int32_t>(data[4] % 8 == 7 ? 4 : 0, view.bytes_per_row);
  image_record mask;
  init_image_record(&mask);
  detect_picture_regions(view, &mask);
  free_image_record(&mask);
  free_image_record(&page);
  return 0;
}

// Shared by the colour fuzz targets: a small colour or grey page made from
// fuzz bytes.
//
// Page bytes: byte 0 the switches (bit 0 grey page, bit 1 four-byte
// pixels), bytes 1-2 width and height (1..80), bytes 3-4 the resolutions
// (20 dpi and up); the rest are the pixels (repeated to fill the page).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pageprep/ImageRecord.h"
#include "pageprep/ColourPageQuad.h"

namespace colour_fuzz {

constexpr int32_t kMaxSide = 80;
constexpr size_t kPageHeader = 5;

// false when the input is too short or the page cannot be allocated.
inline bool make_page(const uint8_t* data, size_t size, image_record* page) {
  if (size < kPageHeader) return false;
  const bool grey = data[0] & 1;
  const int32_t samples = grey ? 1 : (data[0] & 2) ? 4 : 3;
  const int32_t w = 1 + data[1] % kMaxSide, h = 1 + data[2] % kMaxSide;
  init_image_record(page);
  if (alloc_image(page, samples * 8, samples, w, h, 20 + data[3], 20 + data[4], 0, 1) < 0) return false;
  const uint8_t* pixels = data + kPageHeader;
  const size_t pixel_bytes = size - kPageHeader;
  if (pixel_bytes > 0)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < page->bytes_per_row; ++x)
        page->rows[y][x] = pixels[(size_t(y) * page->bytes_per_row + x) % pixel_bytes];
  return true;
}

}  // namespace colour_fuzz

// Pages made in code for the picture-detection tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pageprep/ImageRecord.h"

namespace picture_test {

struct record_deleter {
  void operator()(image_record* r) const {
    free_image_record(r);
    delete r;
  }
};
using owned_image = std::unique_ptr<image_record, record_deleter>;

owned_image empty_image();
// samples 1 (grey), 3 or 4; paint(x, y, pixel) fills each pixel's bytes.
owned_image make_page(int32_t width, int32_t height, int32_t samples, int32_t dpi,
                      const std::function<void(int32_t, int32_t, uint8_t*)>& paint);
// A deterministic many-toned texture (a photo stand-in) at (x, y).
void photo_pixel(int32_t x, int32_t y, int32_t samples, uint8_t* pixel);
// 1 for a black (clear) mask pixel.
inline bool black(const image_record& mask, int32_t x, int32_t y) {
  return (mask.rows[y][x >> 3] & (0x80 >> (x & 7))) == 0;
}
int64_t count_black(const image_record& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A binary PPM (P6, 3 samples written blue, green, red) or PGM (P5).
owned_image read_pnm(const std::string& path, int32_t dpi);

}  // namespace picture_test

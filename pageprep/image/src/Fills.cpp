// Fills and pixel comparison; see Fills.h.
#include "pageprep/Fills.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "internal/BitTables.h"
#include "internal/ImageBuffers.h"
#include "pageprep/BitonalUtils.h"

using namespace pageprep::detail;

namespace {

// Paints rectangles and discs into 1-bit, gray and colour images, and compares single pixels.
// Bounds are inclusive at both ends, so a one-pixel area has equal corners and an area is empty
// once a start passes its end. Each fill first clips to the image, then hands 1-bit images to the
// bit routines and the rest to for_each_pixel with a small painter. The noisy fills draw from
// std::rand, so their output depends on that shared generator's state.
struct Rect {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

Rect clip(const image_record& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return Rect{std::max(x0, 0), std::max(y0, 0), std::min(x1, image.width - 1), std::min(y1, image.height - 1)};
}

// c + d, d uniform in lo .. hi, clamped to a byte.
uint8_t noisy(int32_t c, int32_t lo, int32_t hi) {
  // Both ends can occur, and hi must not be below lo: lo -3 and hi 3 take the remainder by 7,
  // giving -3 to 3.
  const int32_t d = lo + std::rand() % (hi - lo + 1);
  return static_cast<uint8_t>(std::clamp(c + d, 0, 255));
}

// The rectangle must already be clipped, since rows and columns are addressed without a check.
template <typename PerPixel>
void for_each_pixel(image_record& image, const Rect& r, PerPixel paint) {
  const int32_t step = pixel_step(image);
  for (int32_t y = r.y0; y <= r.y1; ++y)
    for (int32_t x = r.x0; x <= r.x1; ++x) paint(image.rows[y] + static_cast<size_t>(step) * x);
}

}  // namespace

void fill_rectangle(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t red,
                    uint8_t green, uint8_t blue) {
  const Rect r = clip(*image, x0, y0, x1, y1);
  if (r.empty()) return;
  if (image->bits_per_pixel == 1) return fill_bitonal_rect(image, r.x0, r.y0, r.x1, r.y1, red > 128);
  if (image->bits_per_pixel == 8) return for_each_pixel(*image, r, [&](uint8_t* p) { p[0] = red; });
  for_each_pixel(*image, r, [&](uint8_t* p) {
    p[0] = blue;
    p[1] = green;
    p[2] = red;
  });
}

void fill_rectangle_with_noise(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               const uint8_t* colour, uint8_t* noise) {
  const Rect r = clip(*image, x0, y0, x1, y1);
  if (r.empty()) return;
  if (image->bits_per_pixel == 1) return fill_bitonal_rect(image, r.x0, r.y0, r.x1, r.y1, colour[0] > 128);
  if (image->bits_per_pixel == 8) {
    // Zero noise skips the generator, so a plain fill leaves the random sequence where it was.
    const int32_t n = noise[0];
    return for_each_pixel(*image, r, [&](uint8_t* p) { p[0] = n == 0 ? colour[0] : noisy(colour[0], -n, n); });
  }
  // One zero amplitude turns noise off for all three channels, and the zeros are written back to
  // the caller's array. Here colour is in memory order, the order in which fill_rectangle stores
  // blue, green, red.
  if (noise[0] == 0 || noise[1] == 0 || noise[2] == 0) {
    noise[0] = noise[1] = noise[2] = 0;
    return for_each_pixel(*image, r, [&](uint8_t* p) {
      for (int k = 0; k < 3; ++k) p[k] = colour[k];
    });
  }
  for_each_pixel(*image, r, [&](uint8_t* p) {
    for (int k = 0; k < 3; ++k) p[k] = noisy(colour[k], -noise[k], noise[k]);
  });
}

void fill_disc_with_noise(image_record* image, int32_t cx, int32_t cy, int32_t diameter, uint8_t red,
                          uint8_t green, uint8_t blue, uint8_t red_noise, uint8_t green_noise, uint8_t blue_noise) {
  const int32_t r = diameter / 2;
  const bool bitonal = image->samples_per_pixel < 3 && image->bits_per_pixel < 2;
  const bool gray = !bitonal && image->samples_per_pixel < 3;
  // This range is one short at the top: n of 1 adds -1 or 0, whereas the rectangle fill adds -1 to
  // 1.
  auto value = [](uint8_t c, uint8_t n) { return n > 0 ? noisy(c, -n, n - 1) : c; };
  const int32_t y_end = std::min(cy + r, image->height - 1);
  for (int32_t y = std::max(cy - r, 0); y <= y_end; ++y) {
    const int32_t dy = y - cy;
    // Half the chord of the circle at this row, rounded: with r 5, dy 3 gives 4, so nine pixels,
    // and dy 5 gives 0, a single pixel. The loop keeps dy within r, so the root is never taken of
    // a negative number.
    const int32_t half = static_cast<int32_t>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy) + 0.5);
    const int32_t xa = std::max(cx - half, 0);
    const int32_t xb = std::min(cx + half, image->width - 1);
    if (xa > xb) continue;
    if (bitonal) {
      paint_row_span(image->rows[y], xa, xb, red != 0);
      continue;
    }
    const Rect span{xa, y, xb, y};
    if (gray) {
      for_each_pixel(*image, span, [&](uint8_t* p) { p[0] = value(red, red_noise); });
    } else {
      for_each_pixel(*image, span, [&](uint8_t* p) {
        p[0] = value(blue, blue_noise);
        p[1] = value(green, green_noise);
        p[2] = value(red, red_noise);
      });
    }
  }
}

int32_t compare_pixels(int32_t samples, const uint8_t* a, const uint8_t* b, uint8_t tolerance) {
  if (samples != 1 && samples != 3) return -1;
  bool equal = true;
  bool close = true;
  for (int32_t k = 0; k < samples; ++k) {
    const int32_t d = std::abs(a[k] - b[k]);
    equal = equal && d == 0;
    // The tolerance itself is excluded: a difference of 5 with tolerance 5 yields 3, not 2.
    close = close && d < tolerance;
  }
  return equal ? 1 : (close ? 2 : 3);
}

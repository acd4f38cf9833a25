/*
 * Builds image records in memory, from a paint callback or a PNM file, and counts the black pixels
 * of the masks that tests get back. File pages are read whole and then painted through make_page,
 * which starts from the initialised record of empty_image, so both kinds share one allocation
 * path. photo_pixel paints one pixel from its coordinates alone, so a test page comes out the same
 * on each run.
 */
#include "PictureTestPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace picture_test {

owned_image empty_image() {
  // The record is initialised before it is handed out, because the deleter passes it to
  // free_image_record even when no pixels were ever allocated.
  owned_image r(new image_record);
  init_image_record(r.get());
  return r;
}

owned_image make_page(int32_t width, int32_t height, int32_t samples, int32_t dpi,
                      const std::function<void(int32_t, int32_t, uint8_t*)>& paint) {
  owned_image r = empty_image();
  if (alloc_image(r.get(), 8 * samples, samples, width, height, dpi, dpi, 0, 1) < 0) return r;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) paint(x, y, r->rows[y] + int64_t{x} * samples);
  return r;
}

void photo_pixel(int32_t x, int32_t y, int32_t samples, uint8_t* p) {
  // Smooth tones over tens of pixels with a little grain, as photographs have.
  const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
  // The waves span 128 - 95 = 33 to 128 + 95 = 223 and the grain adds -6 to 6, so tones stay
  // within 27 to 229. At (0, 0) the first channel is 128 + 0 - 6 = 122.
  auto tone = [&](double fx, double fy, double phase, int32_t grain) {
    const double v = 128 + 95 * std::sin(x / fx + phase) * std::cos(y / fy - phase);
    return uint8_t(std::clamp(int32_t(v) + int32_t(grain % 13) - 6, 0, 255));
  };
  p[0] = tone(53.0, 41.0, 0.0, int32_t(h & 1023));
  if (samples == 1) return;
  // Each channel takes its own ten bits of the hash, so the grain differs between channels.
  p[1] = tone(37.0, 61.0, 1.3, int32_t((h >> 10) & 1023));
  p[2] = tone(71.0, 29.0, 2.1, int32_t((h >> 20) & 1023));
}

// The box is half-open and is not clipped, so it must lie inside the mask; an empty box gives 0.
int64_t count_black(const image_record& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int64_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) n += black(mask, x, y);
  return n;
}

owned_image read_pnm(const std::string& path, int32_t dpi) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  // Skips the single whitespace byte after the header; left in place, it would shift all samples
  // by one byte.
  in.get();
  const int32_t samples = magic == "P6" ? 3 : 1;
  std::vector<uint8_t> data(size_t(width) * height * samples);
  in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
  // A file with too few pixel bytes fails the read and gives a record without pixels.
  if (!in || width <= 0 || height <= 0) return empty_image();
  return make_page(width, height, samples, dpi, [&](int32_t x, int32_t y, uint8_t* p) {
    const uint8_t* s = &data[(size_t(y) * width + x) * samples];
    if (samples == 1) {
      p[0] = s[0];
    } else {
      p[0] = s[2], p[1] = s[1], p[2] = s[0];
    }
  });
}

}  // namespace picture_test

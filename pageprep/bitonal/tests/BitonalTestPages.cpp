// Pages for the bitonal conversion's tests; see BitonalTestPages.h.
#include "BitonalTestPages.h"

#include "pageprep/ImageRecord.h"

namespace bitonal_test {

// Builds synthetic pages and reads or changes them pixel by pixel. Page allocates its record here
// and frees it in the destructor, while the free functions work on a record that the caller owns.
// They check no bounds, so coordinates must lie inside the image.
Page::Page(int32_t bits, int32_t width, int32_t height, uint8_t fill, int32_t dpi) {
  init_image_record(&record_);
  const int32_t samples = bits == 24 ? 3 : bits == 32 ? 4 : 1;
  alloc_image(&record_, bits, samples, width, height, dpi, dpi, 0, 0);
  fill_image(&record_, fill);
}

Page::~Page() { free_image_record(&record_); }

// The leftmost pixel is the highest bit of its byte, and a set bit is white. For x = 10 this reads
// byte 1 and shifts by 5.
bool white_at(const image_record& r, int32_t x, int32_t y) { return (r.rows[y][x / 8] >> (7 - x % 8)) & 1; }

void set_white(image_record& r, int32_t x, int32_t y, bool white) {
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  if (white) r.rows[y][x / 8] |= bit;
  else r.rows[y][x / 8] &= static_cast<uint8_t>(~bit);
}

int64_t black_count(const image_record& r) {
  int64_t n = 0;
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x) n += !white_at(r, x, y);
  return n;
}

uint8_t sample(const image_record& r, int32_t x, int32_t y, int32_t k) {
  return r.rows[y][x * r.samples_per_pixel + k];
}

void set_sample(image_record& r, int32_t x, int32_t y, int32_t k, uint8_t v) {
  r.rows[y][x * r.samples_per_pixel + k] = v;
}

void paint(image_record& r, const std::function<uint8_t(int32_t, int32_t, int32_t)>& f) {
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x)
      for (int32_t k = 0; k < r.samples_per_pixel; ++k) set_sample(r, x, y, k, f(x, y, k));
}

// Corners are the outermost pixels, not the size: a width of 100 gives a right edge of 99.
page_quad whole_image_quad(int32_t width, int32_t height) {
  page_quad q{};
  q.tl = q.lms_tl = {0, 0};
  q.tr = q.lms_tr = {static_cast<double>(width - 1), 0};
  q.bl = q.lms_bl = {0, static_cast<double>(height - 1)};
  q.br = q.lms_br = {static_cast<double>(width - 1), static_cast<double>(height - 1)};
  return q;
}

}  // namespace bitonal_test

// Images for the primitive tests: an owning wrapper around image_record and
// pixel accessors that read and write one pixel at a time, so that tests
// compute their expectations independently of the byte-level kernels.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "pageprep/image_record.h"

namespace pageprep::testing {

class TestImage {
 public:
  // Rows are padded to a multiple of 4 plus `extra_padding` groups of 4
  // bytes; padding is filled with `padding_fill`.
  TestImage(int32_t bits, int32_t samples, int32_t width, int32_t height, int32_t extra_padding = 0,
            uint8_t padding_fill = 0xA5, int32_t x_dpi = 300, int32_t y_dpi = 300);
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;
  ~TestImage();

  image_record& record() { return record_; }
  const image_record& record() const { return record_; }
  int32_t width() const { return record_.width; }
  int32_t height() const { return record_.height; }

  void fill_random(uint32_t seed, int white_percent = 50);

 private:
  image_record record_{};
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t*> rows_;
};

// Bitonal pixel: true for white (set bit).
bool white_at(const image_record& r, int32_t x, int32_t y);
void set_pixel_bit(image_record& r, int32_t x, int32_t y, bool white);
// Byte k of the pixel (x, y) of a gray or colour image.
uint8_t sample_at(const image_record& r, int32_t x, int32_t y, int32_t k = 0);
void set_sample(image_record& r, int32_t x, int32_t y, int32_t k, uint8_t value);
// Bytes per pixel of a gray or colour record.
int32_t bytes_per_pixel(const image_record& r);

// Frees a record made by the library (malloc'd blocks).
void free_owned(image_record& r);

}  // namespace pageprep::testing

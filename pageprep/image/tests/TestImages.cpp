// Test images; see TestImages.h.
#include "TestImages.h"

#include <cstdlib>

namespace pageprep::testing {

// Builds images in memory owned by TestImage and reads or writes them through a plain
// image_record. The constructor lays out the padded rows, and fill_random then goes through the
// same single-pixel setters the tests use. The accessors take any record, but free_owned must not
// be given a TestImage's record, whose blocks belong to vectors.
TestImage::TestImage(int32_t bits, int32_t samples, int32_t width, int32_t height, int32_t extra_padding,
                     uint8_t padding_fill, int32_t x_dpi, int32_t y_dpi) {
  const int32_t data = bits == 1 ? (width + 7) / 8 : width * (bits == 8 ? 1 : samples);
  // Three samples at width 5 give 15 data bytes, rounded up to 16 before the extra groups are
  // added.
  const int32_t row_bytes = (data + 3) / 4 * 4 + 4 * extra_padding;
  // The fill covers the pixels too, so a 1-bit image made with 0xFF starts all white.
  pixels_.assign(static_cast<size_t>(row_bytes) * height + 1, padding_fill);
  rows_.resize(height);
  // The row pointers lead into pixels_, which must not be resized afterwards.
  for (int32_t y = 0; y < height; ++y) rows_[y] = pixels_.data() + static_cast<size_t>(y) * row_bytes;
  record_ = image_record{pixels_.data(), rows_.data(), width, height, row_bytes, samples, bits, x_dpi, y_dpi, 7};
}

TestImage::~TestImage() = default;

void TestImage::fill_random(uint32_t seed, int white_percent) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int32_t y = 0; y < height(); ++y)
    for (int32_t x = 0; x < width(); ++x) {
      if (record_.bits_per_pixel == 1) {
        // Draws run from 0 to 99, so 0 gives no white and 100 all white. Deeper images ignore the
        // percentage.
        set_pixel_bit(record_, x, y, percent(rng) < white_percent);
      } else {
        for (int32_t k = 0; k < bytes_per_pixel(record_); ++k)
          set_sample(record_, x, y, k, static_cast<uint8_t>(byte(rng)));
      }
    }
}

bool white_at(const image_record& r, int32_t x, int32_t y) {
  // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted by 5.
  return (r.rows[y][x / 8] >> (7 - x % 8)) & 1;
}

void set_pixel_bit(image_record& r, int32_t x, int32_t y, bool white) {
  uint8_t& b = r.rows[y][x / 8];
  const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
  b = white ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
}

int32_t bytes_per_pixel(const image_record& r) { return r.bits_per_pixel == 8 ? 1 : r.samples_per_pixel; }

uint8_t sample_at(const image_record& r, int32_t x, int32_t y, int32_t k) {
  return r.rows[y][x * bytes_per_pixel(r) + k];
}

void set_sample(image_record& r, int32_t x, int32_t y, int32_t k, uint8_t value) {
  r.rows[y][x * bytes_per_pixel(r) + k] = value;
}

void free_owned(image_record& r) {
  std::free(r.pixels);
  std::free(r.rows);
  r.pixels = nullptr;
  r.rows = nullptr;
}

}  // namespace pageprep::testing

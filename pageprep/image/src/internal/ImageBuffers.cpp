// Allocation and shape helpers; see ImageBuffers.h.
#include "internal/ImageBuffers.h"

#include <cstdlib>
#include <limits>

namespace pageprep::detail {

// Works out row sizes in 64 bits, then allocates and releases the pixel block and row pointer
// array of an image record. allocate_image checks the shape, stores the format and leaves the
// memory to allocate_pixels, which needs only height and bytes_per_row to be set. Both null the
// two pointers before their first check, so a record that still owns blocks has to be released
// beforehand.
int64_t row_data_bytes(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width) {
  if (width < 0) return -1;
  if (bits_per_pixel == 1) return (int64_t{width} + 7) / 8;
  if (bits_per_pixel == 8 && samples_per_pixel == 1) return width;
  return int64_t{width} * (samples_per_pixel > 0 ? samples_per_pixel : 1);
}

int64_t padded_row_bytes(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width) {
  const int64_t bytes = row_data_bytes(bits_per_pixel, samples_per_pixel, width);
  if (bytes < 0) return -1;
  // Five 3-sample pixels take 15 bytes, and (15 + 3) / 4 * 4 pads them to 16.
  return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

bool has_pixels(const image_record& r) {
  if (r.width <= 0 || r.height <= 0 || r.rows == nullptr || r.bytes_per_row <= 0) return false;
  return r.bytes_per_row >= row_data_bytes(r.bits_per_pixel, r.samples_per_pixel, r.width);
}

int32_t allocate_pixels(image_record* r, bool zero_fill) {
  r->pixels = nullptr;
  r->rows = nullptr;
  if (r->height <= 0 || r->bytes_per_row <= 0) return kWrongFormat;
  const size_t row_bytes = static_cast<size_t>(r->bytes_per_row);
  const size_t height = static_cast<size_t>(r->height);
  // Dividing the limit tests the product without computing it, so it cannot wrap; height is above
  // 0 here.
  if (row_bytes > std::numeric_limits<size_t>::max() / height) return kNoMemory;
  uint8_t* pixels = static_cast<uint8_t*>(zero_fill ? std::calloc(height, row_bytes)
                                                     : std::malloc(height * row_bytes));
  uint8_t** rows = static_cast<uint8_t**>(std::malloc(height * sizeof(uint8_t*)));
  // Either allocation can fail alone. Freeing both is right in each case, since free ignores null.
  if (pixels == nullptr || rows == nullptr) {
    std::free(pixels);
    std::free(rows);
    return kNoMemory;
  }
  for (size_t y = 0; y < height; ++y) rows[y] = pixels + y * row_bytes;
  r->pixels = pixels;
  r->rows = rows;
  return kOk;
}

int32_t allocate_image(image_record* r, int32_t bits_per_pixel, int32_t samples_per_pixel,
                       int32_t width, int32_t height, int32_t x_dpi, int32_t y_dpi,
                       uint32_t reserved, bool zero_fill) {
  r->pixels = nullptr;
  r->rows = nullptr;
  const int64_t row_bytes = padded_row_bytes(bits_per_pixel, samples_per_pixel, width);
  // This catches the -1 of a negative width as well as a width of 0, and answers before any format
  // field is changed.
  if (row_bytes <= 0 || height <= 0) return kWrongFormat;
  // bytes_per_row has 32 bits, so a longer row has to be refused before the cast.
  if (row_bytes > std::numeric_limits<int32_t>::max()) return kNoMemory;
  r->width = width;
  r->height = height;
  r->bytes_per_row = static_cast<int32_t>(row_bytes);
  r->samples_per_pixel = samples_per_pixel;
  r->bits_per_pixel = bits_per_pixel;
  r->x_dpi = x_dpi;
  r->y_dpi = y_dpi;
  r->reserved = reserved;
  return allocate_pixels(r, zero_fill);
}

void release_image(image_record* r) {
  if (r == nullptr) return;
  std::free(r->pixels);
  std::free(r->rows);
  // With the pointers nulled, a second call frees nothing.
  r->pixels = nullptr;
  r->rows = nullptr;
}

}  // namespace pageprep::detail

// Allocation and shape helpers shared by the image primitives.
//
// Records made here follow the image record's rules: one malloc'd pixel
// block with rows bytes_per_row apart (a multiple of 4) and one malloc'd row
// array, so the frame's free_image_record releases them. Sizes are checked
// before anything is allocated: a block that cannot be addressed is a lack
// of memory (-1), never a wrapped size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pageprep/image_record.h"

namespace pageprep::detail {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNoMemory = -1;
inline constexpr int32_t kWrongFormat = -9;

// Rows are padded to this many bytes.
inline constexpr int64_t kRowAlignment = 4;

// Bytes of pixel data in a row: bitonal (width + 7) / 8, gray width, colour
// width x samples. -1 for a negative width.
int64_t row_data_bytes(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width);
// The same padded to a multiple of 4.
int64_t padded_row_bytes(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width);

inline bool is_empty(const image_record& r) { return r.pixels == nullptr && r.rows == nullptr; }
inline bool is_bitonal(const image_record& r) { return r.bits_per_pixel == 1; }
// Bytes from one pixel to the next of a gray or colour image.
inline int32_t pixel_step(const image_record& r) {
  return r.bits_per_pixel == 8 ? 1 : r.samples_per_pixel;
}

// A record whose rows can be read: positive size, a row array and rows at
// least as long as the pixel data. Guards the workers against records that
// were never filled.
bool has_pixels(const image_record& r);

// Sets the format words, bytes_per_row by the row rule, and allocates the
// blocks (zeroed when asked). Does not free what the record held. On failure
// both pointers are null and the result is -1.
int32_t allocate_image(image_record* r, int32_t bits_per_pixel, int32_t samples_per_pixel,
                       int32_t width, int32_t height, int32_t x_dpi, int32_t y_dpi,
                       uint32_t reserved, bool zero_fill);
// Allocates the blocks for the format the record already holds.
int32_t allocate_pixels(image_record* r, bool zero_fill);
// Frees both blocks and nulls the pointers.
void release_image(image_record* r);

}  // namespace pageprep::detail

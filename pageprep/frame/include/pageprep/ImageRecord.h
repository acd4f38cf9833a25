// Operations on the image record (pageprep/image_record.h): creating,
// copying and freeing records, and the two pixel conversions between bitonal
// and gray or colour images that many modules share.
//
// A record owns its pixel block and row array (both from malloc) unless it
// was read from the attribute store, in which case it refers to the store's
// blocks and must not be freed. Rows are padded to a multiple of 4 bytes:
// bitonal (width + 7) / 8, gray width, colour width x samples per pixel.
// Bitonal pixels: most significant bit leftmost, a set bit is white.
//
// Results: 0 success, -1 lack of memory, -9 wrong format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pageprep/image_record.h"

// Result codes shared by the frame's operations.
inline constexpr int32_t kPpOk = 0;
inline constexpr int32_t kPpNoMemory = -1;
inline constexpr int32_t kPpCannotCreateFile = -2;
inline constexpr int32_t kPpWrongFormat = -9;
inline constexpr int32_t kPpUnsupportedStoredFormat = -24;

// Row size in bytes for a format, padded to a multiple of 4: 4-sample and
// 3-sample colour, gray (8 bits, 1 sample) and bitonal (anything else with
// 1 sample). Returns -1 for another sample count or a negative width.
int64_t image_row_size(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width);

// Bytes of pixel data in one row, before the padding.
int64_t image_row_data_bytes(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width);

void init_image_record(image_record* record);
void free_image_record(image_record* record);

int32_t alloc_image(image_record* record, int32_t bits_per_pixel, int32_t samples_per_pixel,
                    int32_t width, int32_t height, int32_t x_dpi, int32_t y_dpi, uint32_t reserved,
                    int32_t zero_fill);
int32_t alloc_image_pixels(image_record* record, int32_t zero_fill);
void set_image_header(image_record source, image_record* destination);
int32_t create_image_like(image_record source, image_record* destination, int32_t fill_mode,
                          uint8_t fill_value);
int32_t clone_image(image_record source, image_record* destination);
int32_t copy_image_pixels(image_record source, image_record* destination);
void fill_image(image_record* record, uint8_t value);
int32_t expand_bitonal_to_gray(image_record source, image_record* destination);
int32_t threshold_to_bitonal(image_record source, image_record* destination, uint8_t threshold);
int32_t invert_image(image_record source, image_record* destination);

// True when the record is a well-formed image that can be read whole:
// positive size, a depth of 1, 8, 24 or 32 bits with its sample count,
// rows of at least the pixel data bytes and a row array. Used to check
// records that come from outside before any row is touched.
bool is_valid_image(const image_record& record);

// The image record by which the plain-function libraries exchange page
// images: a pixel block, an array of row pointers into it, and the shape.
// Rows are padded to a multiple of 4 bytes; bits per pixel is 1, 8 or 24.
#pragma once

#include <cstdint>

extern "C" {

struct image_record {
  uint8_t* pixels;          // the pixel block, rows top to bottom
  uint8_t** rows;           // rows[y] points at row y inside the block
  int32_t width;            // pixels
  int32_t height;           // pixels
  int32_t bytes_per_row;    // padded to a multiple of 4
  int32_t samples_per_pixel;
  int32_t bits_per_pixel;   // 1, 8 or 24
  int32_t x_dpi;
  int32_t y_dpi;
  uint32_t reserved;
};

}  // extern "C"

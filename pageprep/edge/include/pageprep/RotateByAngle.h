// Rotation of an 8-bit, one-sample image (a gray page or one colour plane)
// by any angle, with scale factors and an offset, into a destination of the
// caller's size, by bilinear or bicubic interpolation in integer fixed point.
//
// How it works. The per-pixel steps and the origin are set up once in single
// precision (the rounding points are fixed, so the result is the same on
// every processor) and turned into positions of 1/16384 pixel. Each
// destination row is then a straight line of positions through the source:
// find_inside_span cuts out, exactly, the run of pixels whose interpolation
// taps all exist, the rest of the row takes the fill value, and a row kernel
// interpolates the run from 8-bit fraction indices with 16-bit
// intermediates. Bilinear never samples on the last source column or row;
// bicubic keeps one source pixel from the left and top edges and two from the
// right and bottom. A run of fewer than 4 pixels takes the source pixel at the
// floor of each position. With a tone table every source row is mapped once,
// into a small ring of row buffers (without one the source rows are read in
// place), and the fill is mapped once.
//
// Cost: one pass over the destination with four (bilinear) or sixteen
// (bicubic) taps per pixel and no floating point per pixel; extra memory is
// the ring of a few source rows when a tone table is given. The vector
// kernels (RotateByAngleSse2.cpp) give the same pixels as the plain ones.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

inline constexpr int32_t kBilinearInterpolation = 1;
inline constexpr int32_t kBicubicInterpolation = 3;

// The job of a row kernel: `count` destination pixels from position (x, y)
// onward, stepping by (step_x, step_y) per pixel (1/16384 pixel units);
// rows[j] is source row j, of `width` bytes, j < `height` (0 when not
// known: the kernels then read no byte past a pixel's neighbours).
struct kernel_row_job {
  int32_t count;
  const uint8_t* const* rows;
  int32_t x;
  int32_t step_x;
  int32_t y;
  int32_t step_y;
  uint8_t* destination;
  const int16_t (*weights)[4];  // bicubic only
  int32_t width;
  int32_t height;
};

// Destination pixel (u, v) samples the source at
//   x = origin_x + (u - dest_x) cos(angle) / scale_x + (v - dest_y) sin(angle) / scale_y
//   y = origin_y - (u - dest_x) sin(angle) / scale_x + (v - dest_y) cos(angle) / scale_y
// (angle in degrees). interpolation 1 is bilinear, any other value bicubic.
// *status is set to 0. Returns 0, -1 (destination untouched) when the row
// cache cannot be allocated, or kRotationArgumentsUnusable (destination
// untouched) when an argument is not finite or a scale is 0. The destination must be an allocated 8-bit
// one-sample record.
inline constexpr int32_t kRotationArgumentsUnusable = -9;
int32_t rotate_image_by_angle(image_record source, image_record* destination, float angle, float scale_x,
                              float scale_y, float origin_x, float origin_y, float dest_x, float dest_y,
                              int32_t fill, const uint8_t* tone_table, int32_t interpolation, int32_t* status);

// The fixed-point steps and origin (1/16384 pixel) that the single-precision
// set-up gives: destination pixel (u, v) samples the position
// (x0 + v row_x + u step_x, y0 + v row_y + u step_y).
struct rotation_steps {
  int32_t step_x, step_y, row_x, row_y, x0, y0;
};
rotation_steps rotation_fixed_point_steps(float angle, float scale_x, float scale_y, float origin_x, float origin_y,
                                          float dest_x, float dest_y);

// Narrows [*first, *last] to the run of u for which x0 + u step_x lies in
// [x_min, x_max] and y0 + u step_y in [y_min, y_max]; 0 when none is left.
int32_t find_inside_span(int64_t x0, int64_t y0, int64_t step_x, int64_t step_y, int64_t x_min, int64_t x_max,
                         int64_t y_min, int64_t y_max, int32_t* first, int32_t* last);

// Fills the 256 rows of cubic convolution weights (a = -1, in 1/64) for the
// taps -1, 0, +1, +2 and returns the table.
const int16_t (*build_bicubic_weights(int16_t (*storage)[4]))[4];

// Copies count bytes, each through the table when one is given.
void map_row_through_table(int32_t count, const uint8_t* source, const uint8_t* tone_table, uint8_t* destination);

// The plain row kernels; the vector kernels give the same values.
void bilinear_row_kernel(const kernel_row_job& job);
void bicubic_row_kernel(const kernel_row_job& job);
// The single-pixel rules of the kernels.
uint8_t bilinear_value(int32_t tl, int32_t tr, int32_t bl, int32_t br, int32_t fx, int32_t fy);

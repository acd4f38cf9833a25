// Measures of single connected components (principal axis, crossing
// counts), painting of components and through 1-bit masks, and the
// colour-range mask that marks scanner background around a page.
//
// The colour-range mask: pixels whose channels lie in [low, high] (and pure
// black pixels) are marked, grown by one pixel (3 x 3 dilation), and the
// marked areas that do not reach the image frame are dropped again (an
// enclosed in-range area is not background); what reaches the frame may be
// grown by a distance, and with the stripe test a mask whose rows look like
// picture stripes is rejected whole. Cost: a few passes over the image plus
// two run-length codings of the mask.
#pragma once

#include <cstdint>

#include "pageprep/RunLists.h"
#include "pageprep/image_record.h"

// Angle of the principal axis of the component's pixels in degrees; *ratio
// is the smaller principal moment over the larger.
double component_principal_axis(component_record component, double* ratio);
// The same for a point set: ys plays the part of y, xs the part of x.
double principal_axis_angle(const int16_t* ys, const int16_t* xs, int32_t count, double* ratio);

// Rows of the component with more than 3 runs, and columns with more than 3
// lower edges (a pixel whose neighbour below has the other colour, or that
// lies in the image's last row). The counter arrays are indexed by image
// row and column. -1 when either array is missing, else 0.
int32_t component_crossing_counts(component_record component, image_record image, int16_t* rows_over_3,
                                  int16_t* columns_over_3, int16_t* row_counters, int16_t* column_counters);

// Every run of the component, shifted by the offsets, becomes black (clear)
// or white (set). -9 when the image is not 1-bit.
int32_t clear_component_bits(component_record component, image_record* image, int32_t x_offset, int32_t y_offset);
int32_t set_component_bits(component_record component, image_record* image, int32_t x_offset, int32_t y_offset);

// Where the mask is set the destination takes the colour (1-bit: the mask
// bytes are OR-ed in). Nothing for a mask without rows, other sizes or
// another format.
void paint_mask_color(image_record mask, const uint8_t* colour, image_record* destination);

// Builds the mask (white = background) into `mask`, freeing what it held.
// Returns 0 or the first negative result of its steps.
int32_t build_color_range_mask(int32_t stripe_test, int32_t grow_distance, image_record image, const uint8_t* low,
                               const uint8_t* high, int32_t stripe_percentage, image_record* mask);

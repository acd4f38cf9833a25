// The two conversion paths of the bitonal conversion and the choice
// between them.
//
// Simple path: both the contrast and the brightness fixed and none of
// colour analysis, clarity, halftone smoothing, image smoothing or halftone
// output asked for. One grey image (the page itself, or a weighted grey of
// a colour page) goes through one pass of the local edge rule: pixels on
// strong edges decided from their 7 x 7 neighbourhood, plain pixels by the
// brightness. No page area, picture or speck handling.
//
// Main path: everything else. The page quadrilateral is inset by `step_in`
// (at 200 dpi), the edge pass classifies every pixel (and settles an
// automatic contrast), an automatic brightness is found from the pixels
// next to the edges, and the 1-bit page is built from the classes and the
// threshold grey, then protected against lost small text (with smoothing),
// given a clean border and cleaned by the pattern and component passes.
// With colour analysis on, single channels classify pixels that the grey
// leaves plain (red text on grey paper, for example).
//
// Path choice: the halftone pre-pass smooths a copy of the page first when
// "Nivra.Dither.Detection.Enable" is set; the picture detection runs when
// pictures are to be treated apart (see MixedPageStages.h).
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

// The picture detection's result for one module call: run at most once;
// the mask (black over pictures) is the module's to free.
struct picture_regions {
  int32_t done;
  image_record mask;
};

// Allocates *output (1-bit, the input's size, resolutions and reserved
// word, zero-filled), seeds thresholds[0] with the contrast and
// thresholds[1] with the brightness, and runs the chosen path; on return
// the thresholds are those in effect. 0 or a negative code.
int32_t run_bitonal_conversion(bitonal_settings settings, orientation_settings orientation, page_quad quad,
                               image_record input, picture_regions* pictures, image_record* smoothed,
                               const image_record* scanner_background, int32_t thresholds[2], image_record* output);

// *smoothed: the halftone pre-pass's copy, made here when it has no rows
// and the pre-pass is on; the caller frees it.
int32_t choose_bitonal_path(bitonal_settings settings, orientation_settings orientation, page_quad quad,
                            image_record input, image_record* smoothed, int32_t* contrast, int32_t* brightness,
                            picture_regions* pictures, const image_record* scanner_background,
                            image_record* output);

// True when the settings and thresholds take the simple path.
bool takes_simple_path(const bitonal_settings& settings, int32_t contrast, int32_t brightness);

int32_t convert_to_bitonal_simple(bitonal_settings settings, image_record work, int32_t contrast, int32_t brightness,
                                  image_record* output);

int32_t convert_to_bitonal_main(bitonal_settings settings, page_quad quad, orientation_settings orientation,
                                int32_t* contrast, int32_t* brightness, image_record work,
                                const image_record* pictures, const image_record* scanner_background,
                                image_record* output);

// The working quadrilateral: the least-squares corners moved inwards by
// min(step_in x dpi / 200, the smaller side / 16).
void inset_page_quad(const bitonal_settings& settings, page_quad quad, int32_t x_dpi, page_quad* out);
// On every 8th row and every second byte inside the quad: 1 when no
// sampled pixel lies outside the pictures (all_picture) or inside them
// (free_of_pictures); 1 without a mask.
int32_t quad_all_picture(page_quad quad, const image_record* pictures);
int32_t quad_free_of_pictures(page_quad quad, const image_record* pictures);
// Erases the black components smaller than min_size in both directions,
// and the thin ones (moment ratio below ratio_limit) of a bounding-box area
// below min_area whose axis lies within 20 degrees of `angle` or of
// `angle` + 90. Nothing when min_size is 0. 0 or a negative code.
int32_t remove_small_diagonal_components(image_record* image, int32_t min_size, int32_t min_area, double ratio_limit,
                                         double angle);

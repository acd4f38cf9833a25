// The edge pass of the bitonal conversion's main path, with the automatic
// contrast.
//
// The pass settles the contrast (the edge setting 0..255; higher settings
// lower the edge limit so that the local edge rule fires on weaker edges),
// turns it into the edge limit of the local edge rule, runs the rule over
// the threshold grey and leaves three images: the rule's 1-bit verdicts,
// the class image (0 plain pixel, 0xFF edge pixel the rule left white,
// 0x80 edge pixel the rule made black; the first and last three rows 0)
// and the threshold grey (smoothed when asked).
//
// The automatic contrast is a regression on the local grey differences of
// the page: the differences between each sample and its three right and
// three lower neighbours go into a histogram, whose nine deciles are
// weighted by the coefficients of the settings, plus the constant; the sum
// is scaled by the background suppression percentage and held within the
// allowed contrast bounds. A page whose brightest level is a tall spike
// (oversaturated paper) has its upper levels compressed first.
//
// Cost: the histograms sample the page on a grid of `step` pixels; only the
// local edge rule and the class marking visit every pixel.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

// contrast: 0..255 fixed, anything else automatic; on return the contrast
// in effect. The three output records are empty on entry and the caller's
// afterwards (without smoothing the threshold grey shares the grey's
// pixels, so only the grey is freed). Returns 0 or a negative code.
int32_t build_class_image(bitonal_settings settings, orientation_settings orientation, image_record grey,
                          page_quad quad, const image_record* pictures, const image_record* scanner_background,
                          int32_t* contrast, int32_t* edge_limit, image_record* class_image,
                          image_record* rule_output, image_record* threshold_grey);

// The edge limit of the local edge rule for a contrast setting (held to
// 0..255): 4095 at 0, 550 at 128, 0 at 255.
int32_t edge_limit_from_contrast(int32_t contrast);
// An automatic contrast value (held to 0..255) on the setting scale.
int32_t scale_auto_contrast(int32_t value);

// Grey levels of the masked samples; *brightest the highest level seen
// (unchanged when no sample was taken).
void sampled_grey_histogram(image_record grey, page_quad quad, const image_record* pictures,
                            const image_record* scanner_background, int32_t step, int32_t histogram[256],
                            uint8_t* brightest);
// Levels 0 .. a - 1 compressed onto 0 .. b - 1 and a .. level stretched onto
// b .. level (a = level x 244 / 255, b = level x 220 / 255); nothing for a
// level of 64 or less.
void compress_bright_levels(image_record* grey, uint8_t level);
// Absolute differences between each masked sample and its neighbours 1 to
// 3 pixels to the right and below.
void local_difference_histogram(image_record grey, page_quad quad, const image_record* pictures,
                                const image_record* scanner_background, int32_t step, int32_t histogram[256]);
int32_t auto_contrast_from_histogram(bitonal_settings settings, const int32_t histogram[256]);

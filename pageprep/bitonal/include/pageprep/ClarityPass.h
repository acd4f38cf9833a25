// The clarity pass of the edge rule: raises an automatic contrast on pages
// whose first 1-bit result is spoiled by specks.
//
// The first result of the local edge rule, whitened outside the page
// quadrilateral, on scanner background and in pictures, is assessed for
// isolated dots (NoiseDots.h). A clean page (kind 0) and a dot-matrix page
// with larger dots (kind 4) keep their first result. Otherwise the text of
// the page is found (TextMask.h), and for the text pixels and the speck
// pixels the largest brightening within 3 pixels (how strongly each stands
// out from its surroundings in the threshold grey) is gathered into
// cumulative percentage histograms. The contrast is raised to the highest
// level at which at most `allowed_text_loss_perc` percentage points more of
// the text falls below, walked back down while that level still leaves no
// speck above it; the rule then runs again with the new contrast (held
// within `max_allowed_contrast`).
//
// A page whose text mask holds no black pixel in the sampled area keeps its
// first contrast (an empty text histogram says nothing about text loss).
// Contrasts are held within 0 .. 255 before they index the histograms.
//
// Cost: the histograms take every `step`-th row and mask byte; one 7 x 7
// maximum per sampled black mask pixel; plus the dot assessment, the text
// mask and one more run of the rule on a speckled page.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

// The pass itself, after the edge pass's first rule run: may raise the
// automatic *contrast, rewrite *edge_limit and rerun the rule into
// *rule_output and *class_image. 0 or a negative code.
int32_t run_clarity_pass(bitonal_settings settings, orientation_settings orientation, image_record grey,
                         page_quad quad, const image_record* pictures, const image_record* scanner_background,
                         image_record* rule_output, image_record* threshold_grey, image_record* class_image,
                         int32_t* contrast, int32_t* edge_limit);

// Everything outside the quad turns white, in whole bytes (the byte of the
// left edge and the byte before the one of the right edge included).
void whiten_outside_quad(image_record* image, page_quad quad);
// Cumulative percentages of the largest brightening (within the 7 x 7
// square) of the sampled black mask pixels.
void mask_brightening_histogram(image_record grey, image_record mask, page_quad quad, int32_t step,
                                int32_t histogram[256]);
void cumulative_percent_histogram(int32_t histogram[256]);
// The new contrast (0 .. 255) for text and speck histograms, an allowed
// text loss and the contrast in effect.
int32_t refine_contrast_for_specks(const int32_t text[256], const int32_t specks[256], int32_t allowed_loss,
                                   int32_t contrast);

// The stages of the bitonal conversion that serve pages mixing text and
// pictures: the picture-region detection (pictures/PictureDetection.h), the
// dithered rendering of picture areas (PictureDither.h) and the clarity pass
// of the edge rule (ClarityPass.h), which raises the contrast until specks
// are suppressed. The path choice, the main path and the edge pass call them
// when "Nivra.Ignore.Pictures.Enable", "Halftone.Enable" or
// "CBinarize.Do_Adv_Clarity.Bool" ask for them.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

// Picture mask of the page (1-bit, the page's size, black over the
// photographs and other many-toned areas) into *mask, which the caller
// frees; 0 or a negative code. No mask for a 1-bit page or below 15 dpi.
// How it works: pictures/PictureDetection.h.
int32_t detect_picture_regions(image_record image, image_record* mask);

// The dithered rendering of the picture pixels into *output (the caller
// frees it) with their bounding box; 0 or a negative code. See
// PictureDither.h.
int32_t render_picture_dither(bitonal_settings settings, image_record work, image_record pictures,
                              image_record* output, int32_t box[4]);

// The clarity pass after the first run of the local edge rule: may raise
// *contrast and *edge_limit and rerun the rule. See ClarityPass.h.
int32_t run_clarity_pass(bitonal_settings settings, orientation_settings orientation, image_record grey,
                         page_quad quad, const image_record* pictures, const image_record* scanner_background,
                         image_record* rule_output, image_record* threshold_grey, image_record* class_image,
                         int32_t* contrast, int32_t* edge_limit);

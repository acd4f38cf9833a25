// The text mask of the clarity pass: which black pixels of a 1-bit page
// are text.
//
// The orientation classifier's text test is asked first: it marks the
// components it takes for characters, up to `num_text_comp` of them. When
// it accepts at least the orientation settings' Min_Comp_Count components,
// or at least half of the page's components, its mask stands. Otherwise
// (and always when `text_by_orientation` is 0) the mask is drawn from the
// text lines of the page: the components at least the smallest text size in
// pixels and in width or height are grouped into horizontal and vertical
// lines (TextLines.h), lines inside other lines are dropped, and the
// members of the rest turn black.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/RunLists.h"
#include "pageprep/image_record.h"

// *text_mask: allocated by the caller (1-bit, the page's size); black marks
// text on return. 0 or a negative code.
int32_t measure_text_mask(image_record page, bitonal_settings settings, orientation_settings orientation,
                          int32_t smallest_text, image_record* text_mask);

// The mask from the text lines of the black components, redrawn from
// scratch. 0 or a negative code.
int32_t text_mask_from_lines(image_record page, component_list components, int32_t smallest_text,
                             image_record* text_mask);

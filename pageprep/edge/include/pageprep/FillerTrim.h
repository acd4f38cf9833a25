// Scanners pad an image with uniform filler below and to the right of the
// scanned area, or deliver a dark or bright band along the left and top.
// trim_filler shortens the image record so that trailing filler rows (and,
// with correct_width, columns) are no longer part of it, and narrows the
// left and top bands to the uniform band actually present. No pixel moves;
// only the record's width and height and the pixel settings change.
#pragma once

#include "pageprep/image_record.h"
#include "pageprep/page_detect_settings.h"

// 8- and 24-bit images; settings in pixels.
void trim_filler(image_record* image, page_detect_settings* settings);

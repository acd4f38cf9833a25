// The despeckle module: removes small black specks from the current side's
// 1-bit page, in place, after the orientation stage's rotation. It runs
// when "CDespeck.Enable" (default 1) is 1 and "Despeckle_enable_despeckle"
// (default 0) is 1; the speck size is the larger of
// "Despeckle.speckle_width" and "Despeckle.speckle_height" (default 1).
//
// Size 1 removes isolated black pixels, size 2 the specks that fit in 2 x 2
// pixels (both by the fixed neighbourhood rules); from size 3 on, every
// connected black component (diagonal contact joins) whose bounding box is
// at most size x size pixels is made white. Grey and colour pages are left
// as they are. Cost: one run-length coding and labelling of the page.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

// 0 or a negative code of the run-length and labelling steps (the specks
// removed so far stay removed).
int32_t remove_specks(image_record* image, int32_t size, int32_t eight_connected);
// Nothing (0) unless the image is 1-bit and the size at least 1.
int32_t despeckle_image(int32_t size, image_record* image);

namespace CDespeck {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t image_bag, int32_t* size);
}  // namespace CDespeck

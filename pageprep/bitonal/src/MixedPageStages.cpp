// The mixed-page stages as they stand until they are built; see
// MixedPageStages.h.
#include "pageprep/MixedPageStages.h"

int32_t render_picture_dither(bitonal_settings, image_record, image_record, image_record*, int32_t box[4]) {
  box[0] = box[1] = box[2] = box[3] = -1;
  return 0;
}

int32_t run_clarity_pass(bitonal_settings, orientation_settings, image_record, page_quad, const image_record*,
                         const image_record*, image_record*, image_record*, image_record*, int32_t*, int32_t*) {
  return 0;
}

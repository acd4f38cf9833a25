// The mixed-page stages as they stand until they are built; see
// MixedPageStages.h.
#include "pageprep/MixedPageStages.h"

int32_t detect_picture_regions(image_record, image_record*) { return 0; }

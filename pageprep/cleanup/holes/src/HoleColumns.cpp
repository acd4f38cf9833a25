// The column-of-holes search of combs and wires. Not built yet: every
// region goes to the single-hole evaluation, so the round holes of a column
// that pass the single-hole tests are still found one by one.
#include "pageprep/PunchHoles.h"

int32_t find_hole_columns(mask_region*, int32_t, const image_record&, int32_t, int32_t, int32_t, page_quad, int32_t,
                          int32_t*, punch_hole_record*) {
  return 0;
}

// XDocRECT and IntersectRect: the plain rectangle of the document model
// (left, top, right, bottom; right = left + width, bottom = top + height)
// and the overlap test that words, sub-fields and text lines use.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

struct XDocRECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// True when a and b overlap (strictly: rectangles that only touch do not).
// On overlap the intersection goes into result (when given); otherwise a
// given result is cleared to zeros.
TARN_EXPORT bool IntersectRect(XDocRECT* result, const XDocRECT* a, const XDocRECT* b);

}  // namespace Tarn

// XDocRotationType: how a page lies, as recognizers report it and as the
// image page is turned (CDocPage::Rotate).
#pragma once

#include <cstdint>

namespace Tarn {

enum XDocRotationType : int32_t {
  XDocRotationNone = 0,
  XDocRotationClockwise = 1,         // 90 degrees
  XDocRotationCounterclockwise = 2,  // 270 degrees
  XDocRotationUpsideDown = 3,        // 180 degrees
  XDocRotationUnknown = 4,           // to be detected by the recognizer
};

}  // namespace Tarn

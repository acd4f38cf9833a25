// Unit conversions of the zone locator: millimetres on the reference page
// and pixels at an image's resolution (pixels per inch).
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

// x >= 0: x + 0.5 truncated; x < 0: x - 0.5 truncated (saturated to 32 bits).
TARN_EXPORT int32_t RoundHalfAwayFromZero(double x);
// RoundHalfAwayFromZero(mm / 25.4 * resolution).
TARN_EXPORT int32_t MillimetresToPixels(double mm, double resolution);
TARN_EXPORT double PixelsToMillimetres(double pixels, double resolution);
// mm / 25.4 * resolution, not rounded.
TARN_EXPORT double MillimetresToPixelsExact(double mm, double resolution);

}  // namespace Tarn

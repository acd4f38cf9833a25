// Unit conversions between millimetres and pixels that the locators and
// evaluators share. Resolutions are in pixels per inch, as Image reports
// them. The computations run in the order written (the build keeps floating
// point contraction off), so every caller gets the same values bit for bit.
#pragma once

#include <cstdint>

namespace Tarn {

inline constexpr double kMillimetresPerInch = 25.4;

// x >= 0: x + 0.5 truncated toward zero; x < 0: x - 0.5 truncated toward
// zero. The value must lie within the 32-bit range.
inline int32_t RoundHalfAwayFromZero(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}

// millimetres / 25.4 x resolution, rounded half away from zero.
inline int32_t MillimetresToPixels(double millimetres, double resolution) {
  return RoundHalfAwayFromZero(millimetres / kMillimetresPerInch * resolution);
}

// pixels / resolution x 25.4, not rounded.
inline double PixelsToMillimetres(double pixels, double resolution) {
  return pixels / resolution * kMillimetresPerInch;
}

// millimetres / 25.4 x resolution, not rounded.
inline double MillimetresToPixelsExact(double millimetres, double resolution) {
  return millimetres / kMillimetresPerInch * resolution;
}

}  // namespace Tarn

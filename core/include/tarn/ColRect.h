// CColRect: a rectangle of four 32-bit values, all -1 (unset) by default.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT CColRect {
 public:
  static constexpr int32_t kUnset = -1;

  CColRect() = default;
  CColRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  CColRect(const CColRect&) = default;
  CColRect& operator=(const CColRect&) = default;
  virtual ~CColRect() = default;

  int32_t left = kUnset;
  int32_t top = kUnset;
  int32_t right = kUnset;
  int32_t bottom = kUnset;
};

}  // namespace Tarn

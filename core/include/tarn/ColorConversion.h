// ColorConversion: how a colour or gray page becomes bitonal
// (CDocPage::GetBitonalImage). Two values:
//   method    kFixedThreshold: a pixel is black when its luminance is below
//             the threshold; kAutomatic: the threshold is Otsu's, computed
//             from the page's luminance histogram (the threshold value is
//             then not used);
//   threshold 1-255 (values outside are clamped), default 128.
// Luminance of a colour pixel: (299 R + 587 G + 114 B + 500) / 1000.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ColorConversion {
 public:
  static constexpr int32_t kFixedThreshold = 0;
  static constexpr int32_t kAutomatic = 1;
  static constexpr int32_t kDefaultThreshold = 128;

  ColorConversion() = default;
  ColorConversion(int32_t method, int32_t threshold) : m_method(method), m_threshold(threshold) {}
  ColorConversion(const ColorConversion&) = default;
  ColorConversion& operator=(const ColorConversion&) = default;

  int32_t GetMethod() const { return m_method; }
  void SetMethod(int32_t method) { m_method = method; }
  int32_t GetThreshold() const { return m_threshold; }
  void SetThreshold(int32_t threshold) { m_threshold = threshold; }

 private:
  int32_t m_method = kFixedThreshold;
  int32_t m_threshold = kDefaultThreshold;
};

}  // namespace Tarn

// Conversion of gray and colour images to bitonal by a luminance threshold
// (see tarn/ColorConversion.h for the rule and the Otsu threshold).
#pragma once

#include <cstdint>

namespace Tarn {
class Image;
class ColorConversion;
}  // namespace Tarn

namespace Tarn::detail {

// The threshold the conversion uses for the image: the clamped fixed value,
// or Otsu's threshold of the image's luminance histogram.
int32_t BitonalThreshold(const Image& image, const ColorConversion* conversion);

// A new bitonal image (one reference): black where luminance < threshold.
// A bitonal source is cloned.
Image* ToBitonal(const Image& image, int32_t threshold);

}  // namespace Tarn::detail

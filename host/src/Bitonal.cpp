// Gray and colour to bitonal by threshold; Otsu's threshold maximises the
// between-class variance of the luminance histogram (one pass to build the
// histogram, 256 steps to choose). Cost: O(pixels).
#include "internal/Bitonal.h"

#include <algorithm>

#include "tarn/ColorConversion.h"
#include "tarn/Image.h"

namespace Tarn::detail {
namespace {

// Picks a luminance cut and packs gray or three-byte colour pixels into one bit each, a set bit
// being black. BitonalThreshold chooses the cut, from the histogram or from the conversion's fixed
// value, and ToBitonal applies the number it is given. Both sides share Luminance and the same
// strict comparison, so a threshold t blackens exactly the levels 0 to t - 1; changing one side
// alone would shift the result.
constexpr int kLevels = 256;

// The weights add up to 1000 and the 500 rounds to nearest, so the result is a valid histogram
// index: white gives 255500 / 1000 = 255.
inline int Luminance(const unsigned char* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; }

int OtsuThreshold(const Image& image) {
  uint64_t histogram[kLevels] = {};
  for (uint32_t y = 0; y < image.GetImageHeight(); ++y) {
    const unsigned char* row = image.GetRow(y);
    for (uint32_t x = 0; x < image.GetImageWidth(); ++x)
      ++histogram[image.IsGray() ? row[x] : Luminance(row + 3 * x)];
  }
  double total = double(image.GetImageWidth()) * image.GetImageHeight();
  double sumAll = 0;
  for (int i = 0; i < kLevels; ++i) sumAll += double(i) * double(histogram[i]);
  double weightBelow = 0, sumBelow = 0, best = -1;
  int threshold = ColorConversion::kDefaultThreshold;
  // A pixel is black when luminance < threshold, so threshold t splits the
  // histogram into [0, t) and [t, 256).
  for (int t = 1; t < kLevels; ++t) {
    weightBelow += double(histogram[t - 1]);
    sumBelow += double(t - 1) * double(histogram[t - 1]);
    double weightAbove = total - weightBelow;
    // An empty side has no mean. An image of a single luminance skips every split and keeps the
    // default threshold.
    if (weightBelow == 0 || weightAbove == 0) continue;
    double meanBelow = sumBelow / weightBelow, meanAbove = (sumAll - sumBelow) / weightAbove;
    double between = weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    // The strict comparison keeps the lowest of equal splits: an image with only levels 50 and 200
    // gets 51.
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

}  // namespace

int32_t BitonalThreshold(const Image& image, const ColorConversion* conversion) {
  if (conversion && conversion->GetMethod() == ColorConversion::kAutomatic && !image.IsBinary())
    return OtsuThreshold(image);
  int32_t t = conversion ? conversion->GetThreshold() : ColorConversion::kDefaultThreshold;
  // Within 1 to 255, level 0 is black and level 255 white whatever the conversion asks for.
  return std::clamp(t, 1, kLevels - 1);
}

Image* ToBitonal(const Image& image, int32_t threshold) {
  // The threshold plays no part here; the caller still gets an image separate from its input.
  if (image.IsBinary()) return image.Clone(true);
  Image* out = Image::Create();
  try {
    out->CreateBinaryImage(image.GetImageWidth(), image.GetImageHeight(), image.GetXResolution(),
                           image.GetYResolution());
  } catch (...) {
    // Nobody else holds the new image yet, so it would leak if the exception passed without this
    // release.
    out->Release();
    throw;
  }
  for (uint32_t y = 0; y < image.GetImageHeight(); ++y) {
    const unsigned char* s = image.GetRow(y);
    unsigned char* t = out->GetRow(y);
    for (uint32_t x = 0; x < image.GetImageWidth(); ++x) {
      int l = image.IsGray() ? s[x] : Luminance(s + 3 * x);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Only black pixels are
      // written, so the rows must start out cleared.
      if (l < threshold) t[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  return out;
}

}  // namespace Tarn::detail

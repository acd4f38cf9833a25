// The expected scan backing and the test of a scan's border; see
// ScanBacking.h.
#include "pageprep/ScanBacking.h"

#include <algorithm>

namespace {

constexpr int32_t kBandPerInch = 25;      // the border band: 1/25 inch
constexpr int32_t kLeastBand = 4;         // pixels
constexpr int32_t kSampleStep = 4;        // every fourth pixel along the band
constexpr int32_t kDarkLevel = 128;       // below: dark, as the backing statistics judge it
constexpr int32_t kDarkShareDivisor = 4;  // a quarter of the samples dark: a dark backing

bool dark_pixel(const image_record& image, int32_t x, int32_t y) {
  const int32_t samples = std::max(1, image.samples_per_pixel);
  const uint8_t* p = image.rows[y] + static_cast<int64_t>(x) * samples;
  if (samples < 3) return p[0] < kDarkLevel;
  return p[0] < kDarkLevel && p[1] < kDarkLevel && p[2] < kDarkLevel;
}

}  // namespace

bool shows_dark_backing(const image_record& image) {
  if (image.bits_per_pixel < 8 || image.rows == nullptr || image.width <= 0 || image.height <= 0) return true;
  const int32_t band = std::min({std::max(kLeastBand, image.x_dpi / kBandPerInch), image.width, image.height});
  int64_t dark = 0, total = 0;
  auto sample = [&](int32_t y, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; x += kSampleStep) {
      dark += dark_pixel(image, x, y) ? 1 : 0;
      ++total;
    }
  };
  for (int32_t y = 0; y < image.height; y += kSampleStep) {
    if (y < band || y >= image.height - band) {
      sample(y, 0, image.width);
    } else {
      sample(y, 0, band);
      sample(y, image.width - band, image.width);
    }
  }
  return total > 0 && dark * kDarkShareDivisor >= total;
}

void keep_scan_whole(page_detect_settings* s) {
  s->page_already_deskewed_and_cropped = 1;
  if (s->auto_deskew == 1) {
    s->auto_deskew_content = 1;
    s->auto_deskew_edges = 0;
  }
}

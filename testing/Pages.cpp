// Synthetic page images for tests; see tarn/testing/Pages.h.
#include "tarn/testing/Pages.h"

#include <algorithm>

namespace tarn::testing {

void MakeBlankPage(Tarn::Image* image, PageKind kind, uint32_t width, uint32_t height, float xdpi, float ydpi) {
  switch (kind) {
    case PageKind::kBitonal: image->CreateBinaryImage(width, height, xdpi, ydpi); break;
    case PageKind::kGray: image->CreateGrayImage(width, height, xdpi, ydpi); break;
    case PageKind::kColour: image->CreateColorImage(width, height, xdpi, ydpi); break;
  }
}

void FillRect(Tarn::Image* image, int32_t left, int32_t top, int32_t width, int32_t height, int32_t value) {
  // The right and bottom edges are exclusive and come from the unclipped origin, so a negative
  // start shortens the rectangle: left -5 with width 10 gives right 5 and paints columns 0 to 4.
  int32_t right = std::min<int32_t>(left + width, int32_t(image->GetImageWidth()));
  int32_t bottom = std::min<int32_t>(top + height, int32_t(image->GetImageHeight()));
  // A rectangle wholly off the page, or one without width or height, paints nothing.
  for (int32_t y = std::max(top, 0); y < bottom; ++y)
    for (int32_t x = std::max(left, 0); x < right; ++x) image->SetPixel(x, y, value);
}

}  // namespace tarn::testing

// The OMR library's processing object: creation and the automatic border
// fit of tarn/COMR.h.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "tarn/AutoRegistration.h"
#include "tarn/COMR.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"

namespace Tarn {
namespace {

// Converts millimetres to the nearest whole pixel, ignoring the sign: 5 mm at 300 dpi is 59.06,
// plus 0.5, cut to 59. An image without a positive resolution counts as 300 dpi. The size is
// compared before the cast, as converting a too large double to int32_t is undefined.
int32_t MarginPixels(double mm, double resolution) {
  if (resolution <= 0) resolution = 300.0;
  // No margin reaches beyond 2^24 pixels (NaN gives 0).
  const double v = std::abs(mm / 25.4 * resolution) + 0.5;
  return v < double(1 << 24) ? int32_t(v) : (v >= double(1 << 24) ? (1 << 24) : 0);
}

// Tests one pixel column over the inclusive range top to bottom, where a set bit is ink. A column
// outside the image counts as not white, so the search cannot settle there, whereas the range
// itself is clamped; if nothing remains of it, the answer is true.
bool ColumnIsWhite(const Image* image, int32_t x, int32_t top, int32_t bottom) {
  if (x < 0 || x >= int32_t(image->GetImageWidth())) return false;
  top = std::max(top, 0);
  bottom = std::min(bottom, int32_t(image->GetImageHeight()) - 1);
  for (int32_t y = top; y <= bottom; ++y)
    if ((image->GetRow(uint32_t(y))[x >> 3] >> (7 - (x & 7))) & 1) return false;
  return true;
}

bool RowIsWhite(const Image* image, int32_t y, int32_t left, int32_t right) {
  if (y < 0 || y >= int32_t(image->GetImageHeight())) return false;
  left = std::max(left, 0);
  right = std::min(right, int32_t(image->GetImageWidth()) - 1);
  // The row is fetched only after y has passed the range check.
  const unsigned char* row = image->GetRow(uint32_t(y));
  for (int32_t x = left; x <= right; ++x)
    if ((row[x >> 3] >> (7 - (x & 7))) & 1) return false;
  return true;
}

// The ink-free position nearest to `side` within `margin`; `outward` is the
// direction away from the rectangle (-1 or +1), preferred on a tie.
template <typename IsWhite>
int32_t Nearest(int32_t side, int32_t margin, int32_t outward, IsWhite isWhite) {
  // Widens the search one pixel at a time. With side 100, margin 2 and outward -1 the order is
  // 100, 99, 101, 98, 102. Distance 0 is tested once only, by the first line.
  for (int32_t distance = 0; distance <= margin; ++distance) {
    if (isWhite(side + outward * distance)) return side + outward * distance;
    if (distance > 0 && isWhite(side - outward * distance)) return side - outward * distance;
  }
  // With no white line in reach the side stays where it was, even if it crosses ink.
  return side;
}

}  // namespace

COMRProcessing* COMRProcessing::Create() {
  COMRProcessing* processing = new (std::nothrow) COMRProcessing();
  if (processing == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  processing->AddRefCount();
  return processing;
}

int32_t COMRProcessing::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const int32_t count = --refCount_;
  if (count <= 0) delete this;
  return count;
}

void COMRProcessing::DoAutomaticBorderFit(Image* image, bool left, double leftMarginMM, bool right,
                                          double rightMarginMM, bool top, double topMarginMM, bool bottom,
                                          double bottomMarginMM, bool /*formDefinition*/, tagRect* rect) {
  if (image == nullptr || rect == nullptr || !image->IsBinary() || image->GetImageWidth() == 0 ||
      image->GetImageHeight() == 0)
    return;
  const double rx = image->GetXResolution(), ry = image->GetYResolution();
  // The longer image side caps the margin, so that a huge value cannot cause millions of useless
  // steps.
  auto bounded = [&](int32_t margin) {
    return std::min<int32_t>(margin, int32_t(std::max(image->GetImageWidth(), image->GetImageHeight())));
  };
  // Both tests read rect when called, not when defined. The order below therefore matters: the top
  // and bottom searches look at rows between the left and right sides already moved.
  auto column = [&](int32_t x) { return ColumnIsWhite(image, x, rect->top, rect->bottom); };
  auto row = [&](int32_t y) { return RowIsWhite(image, y, rect->left, rect->right); };
  if (left) rect->left = Nearest(rect->left, bounded(MarginPixels(leftMarginMM, rx)), -1, column);
  if (right) rect->right = Nearest(rect->right, bounded(MarginPixels(rightMarginMM, rx)), +1, column);
  if (top) rect->top = Nearest(rect->top, bounded(MarginPixels(topMarginMM, ry)), -1, row);
  if (bottom) rect->bottom = Nearest(rect->bottom, bounded(MarginPixels(bottomMarginMM, ry)), +1, row);
}

}  // namespace Tarn

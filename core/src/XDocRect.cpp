// IntersectRect: the strict overlap test of two document rectangles.
#include "tarn/XDocRect.h"

#include <algorithm>

namespace Tarn {

// Decides whether two rectangles overlap and, if result is not null, stores their common part, or
// zeros when there is none. Touching edges do not count: right 10 against left 10 fails.
bool IntersectRect(XDocRECT* result, const XDocRECT* a, const XDocRECT* b) {
  bool overlap = a->top < b->bottom && a->bottom > b->top && a->right > b->left && a->left < b->right;
  if (!result) return overlap;
  if (!overlap) {
    *result = XDocRECT{};
    return false;
  }
  result->left = std::max(a->left, b->left);
  result->top = std::max(a->top, b->top);
  result->right = std::min(a->right, b->right);
  result->bottom = std::min(a->bottom, b->bottom);
  return true;
}

}  // namespace Tarn

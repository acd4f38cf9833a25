// Whether a page quad lies on an image: the box of its four corners meets
// the image's pixels. A page wholly beside the image is no page of it: a
// cut or a turn by it gives nothing but fill. Cost: a few comparisons.
#pragma once

#include <algorithm>

#include "pageprep/PageGeometryTypes.h"

namespace pageprep {

// False for a quad with a corner that is no number.
inline bool quad_meets_image(const page_quad& quad, double width, double height) {
  const double xs[4] = {quad.tl.x, quad.tr.x, quad.bl.x, quad.br.x};
  const double ys[4] = {quad.tl.y, quad.tr.y, quad.bl.y, quad.br.y};
  for (int i = 0; i < 4; ++i) {
    if (!(xs[i] == xs[i]) || !(ys[i] == ys[i])) return false;
  }
  const auto [x_lo, x_hi] = std::minmax_element(xs, xs + 4);
  const auto [y_lo, y_hi] = std::minmax_element(ys, ys + 4);
  return *x_hi >= 0 && *x_lo < width && *y_hi >= 0 && *y_lo < height;
}

}  // namespace pageprep

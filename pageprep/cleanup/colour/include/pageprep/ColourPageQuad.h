// The outline of a whole colour page, for callers that know no page
// detection (tests, benchmarks, fuzzing): found, corners on the last pixels.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"

// The page quadrilateral of a whole image of w x h pixels.
inline page_quad whole_page_quad(int32_t w, int32_t h) {
  page_quad q{};
  q.found = 1;
  q.tl = {0, 0};
  q.tr = {double(w - 1), 0};
  q.bl = {0, double(h - 1)};
  q.br = {double(w - 1), double(h - 1)};
  return q;
}

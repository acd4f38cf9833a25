// The two geometry records that page detection and the primitives share:
// the page quadrilateral and the tagged edge point of the line fits.
// Coordinates are image pixels, x to the right and y downward.
#pragma once

#include <cstdint>

extern "C" {

struct quad_point {
  double x;
  double y;
};

struct page_quad {
  int32_t found;
  quad_point tl, tr, bl, br;
  quad_point lms_tl, lms_tr, lms_bl, lms_br;  // least-squares corners
};

struct fit_point {
  double x;
  double y;
  int32_t tag;  // the fit group the point belongs to
};

}  // extern "C"

// Sentinel extents of a row without pixels.
inline constexpr int32_t kEmptyLeft = 9999;
inline constexpr int32_t kEmptyRight = -9999;

// The box of a recognised character as the engine gives it (an origin and two
// edge vectors), and the transform that carries engine coordinates of a
// turned image back to the image as it was given.
//
// A point maps as x' = tx + a*x + b*y, y' = ty + c*x + d*y, computed in double
// and truncated toward zero (values beyond the 32-bit range are held at its
// ends). A box maps its origin and the two corners origin + edge; the new edge
// vectors are the differences of the mapped corners from the mapped origin.
// For an image of width W and height H turned by the engine's angle:
//   0    identity
//   90   x' = y,      y' = W - x
//   180  x' = W - x,  y' = H - y
//   270  x' = H - y,  y' = x
#pragma once

#include <cstdint>

namespace RecoStar {

struct ResultBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t dx1 = 0;
  int32_t dy1 = 0;
  int32_t dx2 = 0;
  int32_t dy2 = 0;
};

struct ResultTransform {
  int32_t tx = 0;
  int32_t ty = 0;
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
};

void TransformPoint(const ResultTransform& t, int32_t x, int32_t y, int32_t& x2, int32_t& y2);
void TransformBox(const ResultTransform& t, ResultBox& box);

// The transform for an engine angle of 0, 90, 180 or 270 degrees over an
// image of the given size; false (and the identity) for any other angle.
bool MakeResultTransform(int32_t degrees, int32_t width, int32_t height, ResultTransform& out);

}  // namespace RecoStar

// The millimetre and pixel conversions: values at the usual resolutions,
// rounding of halves away from zero, and the unrounded forms.
#include <gtest/gtest.h>

#include "tarn/Units.h"

namespace Tarn {
namespace {

TEST(Units, RoundHalfAwayFromZero) {
  const struct {
    double x;
    int32_t rounded;
  } cases[] = {{0.0, 0}, {0.49, 0}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.49, 0}, {-0.5, -1}, {-2.5, -3}, {7.2, 7}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAwayFromZero(c.x), c.rounded) << c.x;
}

TEST(Units, MillimetresToPixelsRoundsAtTheResolution) {
  const struct {
    double millimetres, resolution;
    int32_t pixels;
  } cases[] = {{25.4, 300.0, 300}, {210.0, 200.0, 1654}, {297.0, 300.0, 3508},
               {0.0, 600.0, 0},    {-25.4, 200.0, -200}, {1.27, 100.0, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(MillimetresToPixels(c.millimetres, c.resolution), c.pixels) << c.millimetres << " " << c.resolution;
  }
}

TEST(Units, PixelsToMillimetresIsNotRounded) {
  EXPECT_DOUBLE_EQ(PixelsToMillimetres(300.0, 300.0), 25.4);
  EXPECT_DOUBLE_EQ(PixelsToMillimetres(1.0, 200.0), 0.127);
  EXPECT_DOUBLE_EQ(PixelsToMillimetres(-100.0, 100.0), -25.4);
  EXPECT_DOUBLE_EQ(MillimetresToPixelsExact(1.27, 100.0), 5.0);
  EXPECT_DOUBLE_EQ(MillimetresToPixelsExact(1.0, 254.0), 10.0);
  // The same order of operations as written: pixels / resolution x 25.4.
  EXPECT_EQ(PixelsToMillimetres(7.0, 3.0), 7.0 / 3.0 * 25.4);
}

}  // namespace
}  // namespace Tarn

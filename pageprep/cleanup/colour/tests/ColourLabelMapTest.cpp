// The colour analysis's rejection squares: found as a dilation of the centre
// marks, they give the labels that writing every square around every centre
// gives, for small and large radii, centres at the borders and in clumps.
#include "pageprep/ColourLabelMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ColourLabelMap, RejectionSquaresMatchWritingEachSquare) {
  constexpr int32_t kLimit = 9;
  // Clusters 3 and 5 are dark or grey; label 0 stands for pixels outside the extents.
  const std::vector<uint8_t> dark = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  for (const int32_t radius : {1, 2, 4})
    for (const int32_t width : {5, 37, 70}) {
      const int32_t height = 23;
      std::vector<int32_t> labels(size_t(width) * height);
      std::vector<uint8_t> centres(labels.size(), 0);
      uint32_t seed = uint32_t(radius * 1000 + width);
      for (size_t i = 0; i < labels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        labels[i] = int32_t((seed >> 16) % kLimit);
        // Centres on dark pixels only, denser in a band.
        const int32_t y = int32_t(i / size_t(width));
        centres[i] = dark[size_t(labels[i])] && ((seed >> 8) % (y > 8 && y < 12 ? 2 : 9)) == 0;
      }
      centres[0] = dark[size_t(labels[0])];  // a corner
      std::vector<int32_t> expected = labels;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          if (!centres[size_t(y) * width + x]) continue;
          for (int32_t yy = y - radius; yy <= y + radius; ++yy)
            for (int32_t xx = x - radius; xx <= x + radius; ++xx) {
              if (yy < 0 || yy >= height || xx < 0 || xx >= width) continue;
              int32_t& l = expected[size_t(yy) * width + xx];
              if (!dark[size_t(l)]) l = kLimit;
            }
        }
      reject_around_dark_pixels(width, height, radius, dark.data(), kLimit, centres.data(), labels.data());
      EXPECT_EQ(labels, expected) << "radius " << radius << " width " << width;
    }
}

}  // namespace

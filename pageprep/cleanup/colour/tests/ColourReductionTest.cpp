// The half-size reduction of the colour analysis on rows long enough for its
// vector steps and their tails: each output pixel is the darkest of its four
// by c0 + 7 c1 + 2 c2, the last of equals (in the order top left, top right,
// bottom left, bottom right), with few distinct values so that ties abound.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "pageprep/ColourClusters.h"
#include "pageprep/ImageRecord.h"

namespace {

TEST(ColourReduction, DarkestOfFourOnLongRows) {
  for (const int32_t width : {8, 9, 22, 101}) {
    image_record page, half;
    init_image_record(&page);
    init_image_record(&half);
    ASSERT_EQ(alloc_image(&page, 24, 3, 2 * width, 4, 300, 300, 0, 1), 0);
    ASSERT_EQ(alloc_image(&half, 24, 3, width, 2, 150, 150, 0, 1), 0);
    uint32_t seed = uint32_t(width);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t i = 0; i < 6 * width; ++i) {
        seed = seed * 1103515245u + 12345u;
        page.rows[y][i] = uint8_t(((seed >> 16) % 3) * 7);
      }
    const int32_t left[2] = {0, 1}, right[2] = {width, width - 1};
    reduce_half_darkest(page, left, right, &half);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = left[y]; x < right[y]; ++x) {
        const uint8_t* candidates[4] = {page.rows[2 * y] + 6 * x, page.rows[2 * y] + 6 * x + 3,
                                        page.rows[2 * y + 1] + 6 * x, page.rows[2 * y + 1] + 6 * x + 3};
        const uint8_t* best = candidates[0];
        for (const uint8_t* c : candidates)
          if (pixel_brightness(c) <= pixel_brightness(best)) best = c;
        ASSERT_EQ(0, std::memcmp(half.rows[y] + 3 * x, best, 3)) << width << " " << y << " " << x;
      }
    free_image_record(&page);
    free_image_record(&half);
  }
}

}  // namespace

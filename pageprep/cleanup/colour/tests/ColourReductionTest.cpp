// The half-size reduction of the colour analysis on rows long enough for its
// vector steps and their tails: each output pixel is the darkest of its four
// by c0 + 7 c1 + 2 c2, the last of equals (in the order top left, top right,
// bottom left, bottom right), with few distinct values so that ties abound.
// The one-pass reduction, edge mask and histogram give what the reduction,
// the edge marking and a pixel-by-pixel count give one after the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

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

TEST(ColourReduction, OnePassMatchesThePassesInTurn) {
  for (const int32_t width : {3, 11, 40, 77}) {
    const int32_t height = 9;
    image_record page, half, apart;
    init_image_record(&page);
    init_image_record(&half);
    init_image_record(&apart);
    ASSERT_EQ(alloc_image(&page, 24, 3, 2 * width, 2 * height, 300, 300, 0, 1), 0);
    ASSERT_EQ(alloc_image(&half, 24, 3, width, height, 150, 150, 0, 1), 0);
    ASSERT_EQ(alloc_image(&apart, 24, 3, width, height, 150, 150, 0, 1), 0);
    uint32_t seed = uint32_t(width) * 7u;
    // Paper with grain, and dark print now and then: cells repeat, edges are sparse.
    for (int32_t y = 0; y < 2 * height; ++y)
      for (int32_t i = 0; i < 6 * width; ++i) {
        seed = seed * 1103515245u + 12345u;
        page.rows[y][i] = uint8_t((seed >> 16) % 23 == 0 ? 30 + (seed >> 8) % 9 : 200 + (seed >> 20) % 13);
      }
    std::vector<int32_t> left(static_cast<size_t>(height)), right(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) left[size_t(y)] = y % 3, right[size_t(y)] = width - y % 2;
    // The one pass writes the whole mask: it starts out holding anything.
    std::vector<uint8_t> mask(size_t(width) * height, 0xAB), want_mask(mask.size(), 0);
    std::vector<int32_t> histogram(kColorCells, 0), want_histogram = histogram;
    const int64_t sampled = reduce_mark_and_count(page, left.data(), right.data(), 48, &half, mask.data(),
                                                  histogram.data());
    reduce_half_darkest(page, left.data(), right.data(), &apart);
    mark_edge_bright_pixels(apart, left.data(), right.data(), 48, want_mask.data());
    int64_t want_sampled = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = left[size_t(y)]; x < right[size_t(y)]; ++x) {
        ASSERT_EQ(0, std::memcmp(half.rows[y] + 3 * x, apart.rows[y] + 3 * x, 3)) << width << " " << y << " " << x;
        if (want_mask[size_t(y) * width + x] != 0) continue;
        ++want_histogram[size_t(color_cell(apart.rows[y] + 3 * x))];
        ++want_sampled;
      }
    EXPECT_EQ(mask, want_mask) << width;
    EXPECT_EQ(histogram, want_histogram) << width;
    EXPECT_EQ(sampled, want_sampled) << width;
    for (image_record* r : {&page, &half, &apart}) free_image_record(r);
  }
}

}  // namespace

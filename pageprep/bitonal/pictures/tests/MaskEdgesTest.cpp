// Pixel-level edge refinement: black block areas moved onto the picture's
// real edge, within the block size.
#include <gtest/gtest.h>

#include <vector>

#include "PictureTestPages.h"
#include "pictures/MaskEdges.h"

using namespace picture_test;
using namespace pageprep::pictures;

namespace {

// Grey page, paper 255 (label 0, background) and picture 0 (label 1);
// picture and mask span columns [from, to) over all rows, or, turned,
// rows [from, to) over all columns.
struct edge_case {
  const char* name;
  int32_t picture_from, picture_to, mask_from, mask_to;
  bool empty_list;
  // Spans are half-open, so the last black column or row is black_to - 1.
  int32_t black_from, black_to;  // expected
};

class MaskEdges : public ::testing::TestWithParam<edge_case> {};

// Each case runs with vertical edges and again turned, and both directions must give the same
// span. The page is 120 pixels along the tested axis and 24 across it.
TEST_P(MaskEdges, EdgesFollowThePictureWithinTheBlockSize) {
  const edge_case& c = GetParam();
  const int32_t block = 20, length = 120, across = 24;
  for (const bool columns : {true, false}) {
    const int32_t w = columns ? length : across, h = columns ? across : length;
    owned_image page = make_page(w, h, 1, 300, [&](int32_t x, int32_t y, uint8_t* p) {
      const int32_t v = columns ? x : y;
      p[0] = v >= c.picture_from && v < c.picture_to ? 0 : 255;
    });
    owned_image mask = empty_image();
    ASSERT_EQ(alloc_image(mask.get(), 1, 1, w, h, 300, 300, 0, 0), 0);
    // Set bits are white, so the loop below draws the black span by clearing bits; x = 10 clears
    // 0x80 >> 2 in byte 1.
    fill_image(mask.get(), 255);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t v = columns ? x : y;
        if (v >= c.mask_from && v < c.mask_to) mask->rows[y][x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
      }
    std::vector<int32_t> labels(kCells, kFreeCell);
    // A grey value v has three equal 5-bit channels and falls in cell (v >> 3) * 1057, as 1057 =
    // 1024 + 32 + 1. Paper gives 31 * 1057 = 32767, the picture's 0 gives cell 0.
    labels[(255 >> 3) * 1057] = 0;
    labels[0] = 1;
    const int32_t background[1] = {0};
    ASSERT_EQ(refine_picture_mask_edges(*page, labels.data(), mask.get(), block, background, c.empty_list ? 0 : 1), 0);
    ASSERT_EQ(mask->width, w);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t v = columns ? x : y;
        ASSERT_EQ(black(*mask, x, y), v >= c.black_from && v < c.black_to)
            << c.name << (columns ? " (rows)" : " (columns)") << " at " << x << "," << y;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskEdges,
    ::testing::Values(
        edge_case{"picture 5 pixels inside the left edge", 25, 60, 20, 60, false, 25, 60},
        edge_case{"picture 7 pixels beyond the right edge", 20, 67, 20, 60, false, 20, 67},
        edge_case{"picture 30 pixels beyond: B - 1 pixels", 20, 90, 20, 60, false, 20, 79},
        edge_case{"picture 30 pixels before: B - 1 pixels", 10, 60, 40, 60, false, 21, 60},
        edge_case{"empty background list", 40, 60, 40, 60, true, 21, 79},
        edge_case{"run from pixel 0", 0, 40, 0, 40, false, 0, 40},
        edge_case{"picture ends 12 pixels inside the right edge", 20, 48, 20, 60, false, 20, 48}));

}  // namespace

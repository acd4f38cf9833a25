// The detection driver: its answers to unusable records, the block size
// rule, a flat page and a page with a photograph.
#include <gtest/gtest.h>

#include "PictureTestPages.h"
#include "pageprep/MixedPageStages.h"
#include "pictures/PictureDetection.h"

using namespace picture_test;

namespace {

struct record_case {
  const char* name;
  int32_t bits, samples, row_shortfall, dpi;
  int32_t result;
  bool mask_made;
};

class DetectionRecords : public ::testing::TestWithParam<record_case> {};

TEST_P(DetectionRecords, AnswerAndMask) {
  const record_case& c = GetParam();
  owned_image page = make_page(64, 48, 3, 300, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 200; });
  image_record view = *page;
  view.bits_per_pixel = c.bits;
  view.samples_per_pixel = c.samples;
  view.bytes_per_row -= c.row_shortfall;
  view.x_dpi = view.y_dpi = c.dpi;
  owned_image mask = empty_image();
  EXPECT_EQ(detect_picture_regions(view, mask.get()), c.result) << c.name;
  EXPECT_EQ(mask->rows != nullptr, c.mask_made) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectionRecords,
    ::testing::Values(record_case{"one bit", 1, 1, 0, 300, 0, false},
                      record_case{"two samples", 16, 2, 0, 300, -6, false},
                      record_case{"rows shorter than the pixels", 24, 3, 4, 300, -5, false},
                      // No block size below 15 dpi: nothing is done.
                      record_case{"14 dpi", 24, 3, 0, 14, 0, false},
                      record_case{"0 dpi", 24, 3, 0, 0, 0, false},
                      record_case{"15 dpi, one block", 24, 3, 0, 15, 0, true},
                      record_case{"bits not matching the samples", 32, 3, 0, 300, -9, false}));

TEST(Detection, FlatPageGivesAnAllWhiteMaskOfThePageFormat) {
  for (int32_t samples : {1, 3, 4}) {
    owned_image page = make_page(333, 257, samples, 200, [&](int32_t, int32_t, uint8_t* p) {
      for (int32_t i = 0; i < samples; ++i) p[i] = 230;
    });
    page->reserved = 7;
    owned_image mask = empty_image();
    pageprep::pictures::picture_detection_trace trace;
    ASSERT_EQ(pageprep::pictures::detect_picture_regions_traced(*page, mask.get(), &trace), 0);
    EXPECT_EQ(trace.ns, 1);
    EXPECT_EQ(trace.n, 1);
    EXPECT_EQ(trace.regions, 0);
    ASSERT_NE(mask->rows, nullptr);
    EXPECT_EQ(mask->bits_per_pixel, 1);
    EXPECT_EQ(mask->width, 333);
    EXPECT_EQ(mask->height, 257);
    EXPECT_EQ(mask->x_dpi, 200);
    EXPECT_EQ(mask->reserved, 7u);
    EXPECT_EQ(count_black(*mask, 0, 0, 333, 257), 0);
  }
}

// A photograph on white paper, its box not on the block grid: the mask is
// black over it and its edges lie within a block size of the photograph's.
TEST(Detection, PhotographIsMaskedToItsEdges) {
  for (int32_t samples : {1, 3}) {
    const int32_t x0 = 213, y0 = 171, x1 = 797, y1 = 633;  // 300 dpi, B = 20
    owned_image page = make_page(1000, 900, samples, 300, [&](int32_t x, int32_t y, uint8_t* p) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1)
        photo_pixel(x, y, samples, p);
      else
        for (int32_t i = 0; i < samples; ++i) p[i] = 250;
    });
    owned_image mask = empty_image();
    ASSERT_EQ(detect_picture_regions(*page, mask.get()), 0);
    ASSERT_NE(mask->rows, nullptr);
    const int64_t inside = count_black(*mask, x0, y0, x1, y1);
    const int64_t all = count_black(*mask, 0, 0, 1000, 900);
    EXPECT_GE(inside, int64_t{x1 - x0} * (y1 - y0) * 99 / 100) << samples;
    // Outside: at most a band of B pixels around the photograph.
    EXPECT_EQ(count_black(*mask, 0, 0, 1000, y0 - 20), 0) << samples;
    EXPECT_EQ(count_black(*mask, 0, y1 + 20, 1000, 900), 0) << samples;
    EXPECT_EQ(count_black(*mask, 0, 0, x0 - 20, 900), 0) << samples;
    EXPECT_EQ(count_black(*mask, x1 + 20, 0, 1000, 900), 0) << samples;
    EXPECT_LE(all - inside, int64_t{2} * 20 * ((x1 - x0) + (y1 - y0))) << samples;
  }
}

// Pages of very few blocks full of candidates: the groupings' record
// indices stay inside the record array (the sanitizer build checks it).
TEST(Detection, PagesOfFewBlocksStayInsideTheRecords) {
  for (int32_t size : {15, 30, 45, 61, 80, 100}) {
    owned_image page = make_page(size, size, 3, 75, [](int32_t x, int32_t y, uint8_t* p) { photo_pixel(x, y, 3, p); });
    owned_image mask = empty_image();
    EXPECT_EQ(detect_picture_regions(*page, mask.get()), 0) << size;
  }
}

}  // namespace

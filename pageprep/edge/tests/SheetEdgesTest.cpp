// The cut to a sheet's plain edges on a light backing: an upright sheet on
// a backing a few levels darker is cut to its edges; a side with ink in its
// backing, or without a step to the paper, keeps the scan's border.
#include <gtest/gtest.h>

#include <cstring>

#include "pageprep/ImageRecord.h"
#include "pageprep/SheetEdges.h"

namespace {

constexpr int32_t kWidth = 600, kHeight = 800, kDpi = 200;

// A grey scan of `backing` with a sheet of 250 over [left, right) x [top,
// bottom), and a straight rotation record of the whole scan.
struct Scan {
  image_record image{};
  page_skew_result skew{};
  page_quad use_page{};
  Scan(uint8_t backing, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    init_image_record(&image);
    EXPECT_EQ(alloc_image(&image, 8, 1, kWidth, kHeight, kDpi, kDpi, 0, 0), 0);
    for (int32_t y = 0; y < kHeight; ++y) {
      std::memset(image.rows[y], backing, kWidth);
      if (y >= top && y < bottom) std::memset(image.rows[y] + left, 250, right - left);
    }
    skew.rot_width = kWidth;
    skew.rot_height = kHeight;
  }
  ~Scan() { free_image_record(&image); }
};

TEST(SheetEdges, APlainSheetIsCutToItsEdgesAndNoFurther) {
  Scan scan(230, 40, 30, 560, 770);
  const sheet_cut cut = find_sheet_cut(scan.image, scan.skew, scan.use_page);
  // Two pixels inside each edge: the blurred edge goes with the backing.
  EXPECT_EQ(cut.left, 42);
  EXPECT_EQ(cut.top, 32);
  EXPECT_EQ(cut.right, 557);
  EXPECT_EQ(cut.bottom, 767);
  image_record out;
  init_image_record(&out);
  ASSERT_EQ(apply_sheet_cut(scan.image, cut, &out), 0);
  EXPECT_EQ(out.width, 516);
  EXPECT_EQ(out.height, 736);
  EXPECT_EQ(out.rows[0][0], 250);
  free_image_record(&out);
}

TEST(SheetEdges, InkInTheBackingOrNoStepKeepsTheBorder) {
  Scan inked(230, 40, 30, 560, 770);
  inked.image.rows[400][10] = 20;  // a mark on the backing left of the sheet
  sheet_cut cut = find_sheet_cut(inked.image, inked.skew, inked.use_page);
  EXPECT_EQ(cut.left, 0);
  EXPECT_EQ(cut.top, 32);

  Scan flat(246, 40, 30, 560, 770);  // the backing 4 levels from the paper
  cut = find_sheet_cut(flat.image, flat.skew, flat.use_page);
  EXPECT_EQ(cut.left, 0);
  EXPECT_EQ(cut.right, kWidth - 1);
  image_record out;
  init_image_record(&out);
  EXPECT_EQ(apply_sheet_cut(flat.image, cut, &out), 1);  // the whole page: nothing made
  EXPECT_EQ(out.rows, nullptr);
}

}  // namespace

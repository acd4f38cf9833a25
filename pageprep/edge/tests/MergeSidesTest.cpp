// The front and back merge: layouts and sizes, frames, paper limits, and
// the inputs it refuses with both sides kept.
#include <gtest/gtest.h>

#include "ModuleTestSupport.h"
#include "TestImages.h"
#include "pageprep/MergeSides.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"

namespace {

using pageprep::testing::ModuleTest;
using pageprep::testing::same_pixels;
using pageprep::testing::sample_at;
using pageprep::testing::TestImage;

// Runs the front and back merge on pages placed in the attribute store and reads the result back
// from the front's bag. Each case stores its sides, sets job attributes, calls
// CMergeFB::Rql_ProcessProc and compares the stored images with the originals, which stay intact
// because the store gets copies. The store is shared state, so a loop over cases has to clear it
// before each round; the fixture does that only around a whole test.
class MergeSidesTest : public ModuleTest {
 protected:
  // Both sides stored, the front current, the merge switched on.
  static void two_sides(const image_record& front, const image_record& back) {
    set_side(true);
    store(kFrontImageBag, front);
    store(kBackImageBag, back);
    put_job("Merge.Sides", 1);
  }
  // Returns the -1 it starts with when the attribute was never written, so tests expect -1 for a
  // flag the merge must not set.
  static int32_t image_int(int32_t bag, const char* key) {
    int32_t value = -1;
    get_attribute_int(bag, key, kAttributeValue, &value);
    return value;
  }
};

void fill_constant(TestImage& image, uint8_t value) {
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) pageprep::testing::set_sample(image.record(), x, y, 0, value);
  }
}

// Where the front's and the back's pixels land.
struct Placement {
  // Offsets are the top left pixel of each page within the merged image.
  int32_t width, height, front_x, front_y, back_x, back_y;
};

TEST_F(MergeSidesTest, LayoutsAndSizes) {
  // With gap 40 and frame 10, a page starts 50 in from the edge and 60 lie between the pages
  // (frame, gap, frame), so the long way grows by 160: 1654 + 1654 + 160 = 3468. The other way
  // grows by 100. A smaller page is centred: in the type 3 case the back's y is 50 + (400 - 300) /
  // 2 = 100. Type 0 puts portraits side by side and stacks landscapes.
  const struct {
    int32_t type, do_frame, gap, frame, w1, h1, w2, h2;
    Placement expected;
  } cases[] = {
      {0, 1, 40, 10, 1654, 2339, 1654, 2339, {3468, 2439, 50, 50, 1764, 50}},      // two A4 portraits
      {0, 1, 40, 10, 2339, 1654, 2339, 1654, {2439, 3468, 50, 50, 50, 1764}},      // two landscapes
      {0, 0, 40, 10, 300, 400, 300, 400, {720, 480, 40, 40, 380, 40}},             // no frame
      {0, 1, 0, 0, 300, 400, 300, 400, {600, 400, 0, 0, 300, 0}},                  // the pages touch
      {3, 1, 40, 10, 300, 400, 200, 300, {660, 500, 310, 50, 50, 100}},            // back left, centred
      {4, 1, 40, 10, 300, 400, 200, 300, {400, 860, 50, 410, 100, 50}},            // back on top
      {2, 1, 40, 10, 300, 400, 200, 300, {400, 860, 50, 50, 100, 510}},            // front on top
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    TestImage front(8, 1, c.w1, c.h1, 0, 0, 200, 200), back(8, 1, c.w2, c.h2, 0, 0, 200, 200);
    // Different seeds make the pages differ, so swapped sides would fail the comparison below.
    front.fill_random(1);
    back.fill_random(2);
    two_sides(front.record(), back.record());
    put_job("CMergeFB.Type.Int", c.type);
    put_job("CMergeFB.Do_Frame.Bool", c.do_frame);
    put_job("CMergeFB.Gap_Width.Int", c.gap);
    put_job("CMergeFB.Frame_Width.Int", c.frame);
    put_job("CMergeFB.Frame_Color_Gray.Byte", 7);
    put_job("CMergeFB.Fill_Color_Gray.Byte", 250);
    ASSERT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), 0);
    const image_record out = stored(kFrontImageBag);
    const Placement& e = c.expected;
    // The size must stop the test when wrong, since the loops below read pixels at the expected
    // offsets.
    ASSERT_EQ(out.width, e.width) << c.type;
    ASSERT_EQ(out.height, e.height) << c.type;
    // Sampling each 13th row and third column reads about 99,000 pixels of an A4 page instead of
    // 3.9 million.
    for (int32_t y = 0; y < c.h1; y += 13) {
      for (int32_t x = 0; x < c.w1; x += 3) ASSERT_EQ(sample_at(out, e.front_x + x, e.front_y + y), sample_at(front.record(), x, y));
    }
    for (int32_t y = 0; y < c.h2; y += 13) {
      for (int32_t x = 0; x < c.w2; x += 3) ASSERT_EQ(sample_at(out, e.back_x + x, e.back_y + y), sample_at(back.record(), x, y));
    }
    // With no gap and no frame the corner pixel belongs to the front page, so there is no
    // background to look at.
    if (c.gap > 0) {
      EXPECT_EQ(sample_at(out, 0, 0), 250);  // background
    }
    EXPECT_TRUE(same_pixels(stored(kBackImageBag), back.record()));
    EXPECT_EQ(image_int(kBackImageBag, "Sides.Merged"), 1);
    EXPECT_EQ(image_int(kFrontImageBag, "CMergeFB.Processing_Done.Bool"), 1);
    EXPECT_EQ(image_int(kBackImageBag, "CMergeFB.Processing_Done.Bool"), 1);
  }
}

// The frame reaches one pixel further right and down than left and up.
TEST_F(MergeSidesTest, FrameHasInclusiveEnds) {
  TestImage front(24, 3, 100, 120, 0, 0, 200, 200), back(24, 3, 100, 120, 0, 0, 200, 200);
  two_sides(front.record(), back.record());  // black pages
  put_job("CMergeFB.Frame_Color_Red.Byte", 200);
  put_job("CMergeFB.Fill_Color_Red.Byte", 10);
  put_job("CMergeFB.Fill_Color_Green.Byte", 20);
  put_job("CMergeFB.Fill_Color_Blue.Byte", 30);
  ASSERT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), 0);
  const image_record out = stored(kFrontImageBag);
  // The front sits at (50, 50): frame columns 40..49 and 150..160.
  const int32_t y = 100;
  // The range takes in five fill columns on either side of the frame, so a frame one column too
  // wide or too narrow fails. Channel 2 is red and channel 0 blue; the frame's blue is not set and
  // is expected to be 0.
  for (int32_t x = 35; x < 166; ++x) {
    const bool page = x >= 50 && x < 150;
    const bool frame = !page && x >= 40 && x <= 160;
    const uint8_t red = page ? 0 : frame ? 200 : 10;
    ASSERT_EQ(sample_at(out, x, y, 2), red) << x;
    ASSERT_EQ(sample_at(out, x, y, 0), page || frame ? 0 : 30) << x;
  }
}

TEST_F(MergeSidesTest, PaperSizeLimitsTheMerge) {
  // No paper size is set here, so the default limit applies. At 300 dpi the refused front is 10 x
  // 15 inches.
  const struct {
    int32_t width, height;
    bool merged;
  } cases[] = {{3000, 2000, true}, {3000, 4500, false}, {2940, 4170, true}};
  for (const auto& c : cases) {
    clear_attribute_store();
    TestImage front(8, 1, c.width, c.height, 0, 0, 300, 300), back(8, 1, 100, 100, 0, 0, 300, 300);
    fill_constant(front, 3);
    two_sides(front.record(), back.record());
    ASSERT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), 0);
    // A merge in any layout adds margins to the width, so an unchanged width means the front was
    // left alone. Being too large is no error: the call returns 0 and both sides are marked done,
    // but Sides.Merged is not written.
    EXPECT_EQ(stored(kFrontImageBag).width != c.width, c.merged) << c.width << "x" << c.height;
    EXPECT_EQ(image_int(kFrontImageBag, "CMergeFB.Processing_Done.Bool"), 1);
    EXPECT_EQ(image_int(kBackImageBag, "CMergeFB.Processing_Done.Bool"), 1);
    EXPECT_EQ(image_int(kBackImageBag, "Sides.Merged"), c.merged ? 1 : -1);
  }
  double w = 0, h = 0;
  const struct {
    int32_t code;
    double width, height;
  } papers[] = {{16, 8.3, 11.7}, {128, 8.5, 11.0}, {32768, 8.5, 14.0}, {4194304, 999999, 999999}, {33554432, 4.9, 6.9}};
  for (const auto& p : papers) {
    ASSERT_EQ(CMergeFB::GetPaperSize(p.code, &w, &h), 0);
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
  }
  // The known codes above are single bits; 3 sets two bits and 64 is a single bit without a size.
  for (int32_t code : {0, 64, 3, -1}) EXPECT_EQ(CMergeFB::GetPaperSize(code, &w, &h), kUnknownPaperSize) << code;
}

// Refusals: each keeps both sides as they were.
TEST_F(MergeSidesTest, BadInputKeepsBothSides) {
  const struct {
    const char* what;
    int32_t back_bits, type, paper;
    int32_t expected;
  } cases[] = {
      {"paper code 64", 8, 0, 64, kUnknownPaperSize},
      {"sides of different formats", 24, 0, 4096, map_module_error(-9)},
      {"merge type 5", 8, 5, 4096, map_module_error(-9)},
      {"merge type -1", 8, -1, 4096, map_module_error(-9)},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    // Bits / 8 gives the samples per pixel: 8 bits make one sample, 24 make three.
    TestImage front(8, 1, 50, 60, 0, 0, 200, 200), back(c.back_bits, c.back_bits / 8, 50, 60, 0, 0, 200, 200);
    front.fill_random(3);
    back.fill_random(4);
    two_sides(front.record(), back.record());
    put_job("CMergeFB.Type.Int", c.type);
    put_job("Merge.Max.Paper.Size", c.paper);
    EXPECT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), c.expected) << c.what;
    EXPECT_TRUE(same_pixels(stored(kFrontImageBag), front.record())) << c.what;
    EXPECT_TRUE(same_pixels(stored(kBackImageBag), back.record())) << c.what;
    // Unlike a pair that is too large for the paper, a refused input leaves the done flag
    // unwritten.
    EXPECT_EQ(image_int(kFrontImageBag, "CMergeFB.Processing_Done.Bool"), -1) << c.what;
  }
}

TEST_F(MergeSidesTest, SingleSidedOrDeletedBlankBackIsNotMerged) {
  TestImage front(8, 1, 50, 60, 0, 0, 200, 200), back(8, 1, 50, 60, 0, 0, 200, 200);
  front.fill_random(3);
  set_side(true);
  store(kFrontImageBag, front.record());
  put_job("Merge.Sides", 1);
  ASSERT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), 0);
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), front.record()));

  store(kBackImageBag, back.record());
  put_attribute_int(kBackImageBag, "Nivra.Blank.Page.Is.Blank", kAttributeValue, 1);
  put_job("Nivra.Blank.Page.Deletion.Enable", 1);
  // The back is dropped from the merge when it is marked blank and deletion is enabled. The store
  // is not cleared between the three calls, so each one builds on the attributes already set.
  ASSERT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), 0);
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), front.record()));
  // Detect-only keeps the blank side in the merge.
  put_job("Nivra.Blank.Page.Detect.Only", 1);
  ASSERT_EQ(CMergeFB::Rql_ProcessProc(kJobBag), 0);
  // Two 50 pixel pages plus the 160 that the default gap and frame add.
  EXPECT_EQ(stored(kFrontImageBag).width, 50 + 50 + 160);
}

}  // namespace

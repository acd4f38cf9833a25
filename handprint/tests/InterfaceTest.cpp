/*
 * Calls the detector through its public functions and checks what a caller relies on: return
 * codes, outputs, masks and the lifetime of the models. The fixture initialises before each test
 * and shuts down after it. Most tests draw the same Scribble page and vary the outputs, masks or
 * mode passed with it, while one test loads the built-in blobs directly and checks their parsed
 * headers.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "BuiltinModels.h"
#include "TestPage.h"

namespace tarn::handprint {
namespace {

using test::Page;

class Interface : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Hand_Print_Sense_Init(""), 0); }
  void TearDown() override { Hand_Print_Sense_Shutdown(); }
};

// A page with a few strokes of several shapes so every stage has work.
void Scribble(Page& p) {
  // Twelve connected shapes, each a stem, a foot and a diagonal. They start 45 columns apart and
  // are 26 wide, so they stay separate, and the last ends at column 560 of the 640 wide page.
  for (int k = 0; k < 12; ++k) {
    const int x0 = 40 + k * 45, y0 = 60;
    p.Fill(x0, y0, x0 + 3, y0 + 30);
    p.Fill(x0, y0 + 27, x0 + 20, y0 + 30);
    for (int d = 0; d < 25; ++d) p.Fill(x0 + d, y0 + d, x0 + d + 1, y0 + d);
  }
}

TEST_F(Interface, BuiltInBlobsParseToTheirHeaderWords) {
  const int32_t expected[2][11] = {{2304, 144, 12, 1, 12, 16, 16, 1, 1, 160, 144},
                                   {9702, 144, 16, 3, 3, 2, 2, 1, 1, 406, 404}};
  const size_t sizes[2] = {4701, 20019};
  for (int k = 0; k < 2; ++k) {
    netengine::network_model_slot slot[1]{};
    const builtin_blob b = builtin_model(k);
    EXPECT_EQ(b.size, sizes[k]);
    ASSERT_EQ(netengine::load_network_model(slot, 0, b.data, b.size), 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(slot[0].header[i], expected[k][i]) << k << ":" << i;
    EXPECT_EQ(slot[0].record_count, k == 0 ? 1 : 14);
    if (k == 1) {
      // Compared as a C string, so the labels must also end in a zero byte right after the M.
      EXPECT_STREQ(reinterpret_cast<const char*>(slot[0].labels), "HM");
    }
    netengine::free_network_model(slot[0]);
  }
}

TEST_F(Interface, BlankPageGivesNothingAndBackgroundMasks) {
  Page page(200, 100), hand(200, 100), flagged(200, 100), machine(200, 100);
  // The masks start with ink and percent and count with non-zero values, so a call that left its
  // outputs untouched would fail.
  hand.Fill(0, 0, 10, 10);
  flagged.Fill(0, 0, 10, 10);
  machine.Fill(0, 0, 10, 10);
  int32_t percent = 77, count = 100;
  hand_print_region regions[100];
  ASSERT_EQ(Hand_Print_Sense(page.rec(), 1, &percent, regions, &count, &flagged.rec(), &hand.rec(),
                             &machine.rec()),
            0);
  EXPECT_EQ(percent, 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(hand.AllBackground());
  EXPECT_TRUE(flagged.AllBackground());
  EXPECT_TRUE(machine.AllBackground());
}

TEST_F(Interface, BadMasksAndOversizedPagesAreRefusedWithNothingWritten) {
  Page page(640, 200);
  Scribble(page);
  Page short_mask(640, 199), narrow_mask(639, 200), grey_mask(640, 200);
  // A copy of the record that still points at the rows of grey_mask; only the stated depth
  // differs.
  image_record grey = grey_mask.rec();
  grey.bits_per_pixel = 8;
  struct Case { const char* what; image_record* flagged; image_record* hand; image_record* machine; };
  const Case cases[] = {{"8-bit hand mask", nullptr, &grey, nullptr},
                        {"mask one row short", &short_mask.rec(), nullptr, nullptr},
                        {"mask one column narrow", nullptr, nullptr, &narrow_mask.rec()}};
  for (const Case& c : cases) {
    // Starting values that must survive the refused call, which shows that the check comes before
    // any output is written.
    int32_t percent = 55, count = 7;
    hand_print_region regions[7];
    EXPECT_EQ(Hand_Print_Sense(page.rec(), 1, &percent, regions, &count, c.flagged, c.hand, c.machine), -9)
        << c.what;
    EXPECT_EQ(percent, 55) << c.what;
    EXPECT_EQ(count, 7) << c.what;
  }
  // 32768 is the first side that no longer fits a signed 16-bit integer.
  for (int side : {32768, 40000}) {
    // Only the record claims the larger size; the pixels are still those of the 640 x 200 page, so
    // the call has to refuse before it reads rows by these dimensions.
    image_record big = page.rec();
    big.width = side;
    big.bytes_per_row = side / 8 + 4;
    int32_t percent = 55;
    EXPECT_EQ(Hand_Print_Sense(big, 1, &percent, nullptr, nullptr, nullptr, nullptr, nullptr), -9) << side;
    // Restores the width so that the height alone is the reason for the refusal.
    big = page.rec();
    big.height = side;
    EXPECT_EQ(Hand_Print_Sense(big, 1, &percent, nullptr, nullptr, nullptr, nullptr, nullptr), -9) << side;
    EXPECT_EQ(percent, 55);
  }
}

TEST_F(Interface, NullOutputsRunAllStagesAndModeZeroLeavesTheFlaggedMaskEmpty) {
  Page page(640, 200);
  Scribble(page);
  EXPECT_EQ(Hand_Print_Sense(page.rec(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  Page flagged(640, 200), hand(640, 200), machine(640, 200);
  int32_t percent = -1;
  ASSERT_EQ(Hand_Print_Sense(page.rec(), 0, &percent, nullptr, nullptr, &flagged.rec(), &hand.rec(),
                             &machine.rec()),
            0);
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);
  // In mode 0 the flagged mask must stay empty although the page has ink and the other two masks
  // are requested.
  EXPECT_TRUE(flagged.AllBackground());
  // Every masked pixel is page ink, and hand and machine never share one.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) {
      if (hand.IsInk(x, y) || machine.IsInk(x, y)) {
        EXPECT_TRUE(page.IsInk(x, y));
      }
      EXPECT_FALSE(hand.IsInk(x, y) && machine.IsInk(x, y));
    }
}

TEST_F(Interface, DetectionAfterShutdownReloadsTheModels) {
  Page page(640, 200);
  Scribble(page);
  int32_t before = -1, after = -1;
  ASSERT_EQ(Hand_Print_Sense(page.rec(), 1, &before, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // No init follows, so the next call has to load the models itself and still give the same
  // percentage; TearDown then shuts down again.
  Hand_Print_Sense_Shutdown();
  ASSERT_EQ(Hand_Print_Sense(page.rec(), 1, &after, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(before, after);
}

TEST_F(Interface, RegionCountNeverExceedsTheCapacity) {
  Page page(640, 200);
  Scribble(page);
  for (int32_t capacity : {0, 1, 100}) {
    hand_print_region regions[100];
    // count goes in as the capacity of regions and comes back as the number written, so it has to
    // be set before every call.
    int32_t count = capacity;
    ASSERT_EQ(Hand_Print_Sense(page.rec(), 1, nullptr, regions, &count, nullptr, nullptr, nullptr), 0);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, capacity);
    for (int k = 0; k < count; ++k) {
      EXPECT_TRUE(regions[k].score == 0 || regions[k].score == 100);
      EXPECT_LE(regions[k].left, regions[k].right);
    }
  }
}

}  // namespace
}  // namespace tarn::handprint

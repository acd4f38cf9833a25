// The quarter-turn, DPI correction and border crop modules, run through
// their entries on images in the store, against pixel references.
#include <gtest/gtest.h>

#include "ModuleTestSupport.h"
#include "TestImages.h"
#include "pageprep/BorderCrop.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"

namespace {

using pageprep::testing::ModuleTest;
using pageprep::testing::same_pixels;
using pageprep::testing::sample_at;
using pageprep::testing::TestImage;
using pageprep::testing::white_at;

using GeometryModulesTest = ModuleTest;

// Counter-clockwise quarter turns: result (x, y) of one turn is source
// (W - 1 - y, x).
TEST_F(GeometryModulesTest, QuarterTurnsFollowTheSidesCount) {
  // The sides (100 x 200) and the resolutions (300 x 200) both differ, so a turn that forgets to
  // swap either pair shows up in the checks below.
  TestImage page(8, 1, 100, 200, 0, 0, 300, 200);
  page.fill_random(1);
  const struct {
    bool front;
    int32_t front_turns, back_turns;  // -1: not set
    // A front page goes by the front count and a back page by the back count: {false, 1, 3} gives
    // 3. A count missing for the page's own side means no turn, even when the other side has one,
    // as in {false, 2, -1}.
    int32_t expected;
  } cases[] = {{true, -1, -1, 0}, {true, 1, 3, 1}, {false, 1, 3, 3}, {false, 2, -1, 0}, {true, 2, 1, 2}};
  for (const auto& c : cases) {
    // A count of -1 is tested by leaving its key out, so the counts of the case before must be
    // gone from the store first.
    clear_attribute_store();
    set_side(c.front);
    const int32_t bag = c.front ? kFrontImageBag : kBackImageBag;
    store(bag, page.record());
    if (c.front_turns >= 0) put_job("DetectOrientation.Found.Front", c.front_turns);
    if (c.back_turns >= 0) put_job("DetectOrientation.Found.back", c.back_turns);
    ASSERT_EQ(CRotate::Rql_ProcessProc(kJobBag), 0);
    const image_record out = stored(bag);
    // An odd number of quarter turns lays the page on its side: 100 x 200 becomes 200 wide, and
    // 300 x 200 dpi becomes 200 x 300. Two turns keep both.
    const bool odd = c.expected % 2 == 1;
    ASSERT_EQ(out.width, odd ? 200 : 100);
    ASSERT_EQ(out.x_dpi, odd ? 200 : 300);
    ASSERT_EQ(out.y_dpi, odd ? 300 : 200);
    for (int32_t y = 0; y < out.height; ++y) {
      for (int32_t x = 0; x < out.width; ++x) {
        // Maps a result pixel back to the source. Result (0, 0) comes from source (99, 0) after
        // one turn, (99, 199) after two and (0, 199) after three.
        int32_t sx = x, sy = y;
        if (c.expected == 1) sx = 99 - y, sy = x;
        if (c.expected == 2) sx = 99 - x, sy = 199 - y;
        if (c.expected == 3) sx = y, sy = 199 - x;
        ASSERT_EQ(sample_at(out, x, y), sample_at(page.record(), sx, sy)) << c.expected << " " << x << "," << y;
      }
    }
  }
}

TEST_F(GeometryModulesTest, QuarterTurnRefusesABadCountAndCanBeSwitchedOff) {
  TestImage page(8, 1, 10, 20);
  set_side(true);
  store(kFrontImageBag, page.record());
  // Counts run from 0 to 3, so 4 is the first one past the range. It must give the mapped error
  // and leave the stored page as it was.
  put_job("DetectOrientation.Found.Front", 4);
  EXPECT_EQ(CRotate::Rql_ProcessProc(kJobBag), map_module_error(-9));
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));
  // The count is valid again and the page is still in the store, so an unchanged page can now be
  // put down to the switch alone.
  put_job("DetectOrientation.Found.Front", 1);
  put_job("CRotate.Enable", 0);
  EXPECT_EQ(CRotate::Rql_ProcessProc(kJobBag), 0);
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));
}

// The stretch of the lower resolution, pixel by pixel: new row i mixes
// source rows a = i low / high and c = (i + 1) low / high.
uint8_t stretched_value(const image_record& s, int32_t i, int32_t fixed, bool rows, int32_t k) {
  // low is the resolution along the axis being stretched, high that of the other axis, which stays
  // as it is.
  const int64_t low = rows ? s.y_dpi : s.x_dpi, high = rows ? s.x_dpi : s.y_dpi;
  const int32_t size = rows ? s.height : s.width;
  // The last new row can point one past the source: with 500 rows at 100 to 200 dpi, i = 999 gives
  // c = 1000 * 100 / 200 = 500, which is held at 499.
  const int64_t a = std::min<int64_t>(i * low / high, size - 1), c = std::min<int64_t>((i + 1) * low / high, size - 1);
  auto at = [&](int64_t p) { return rows ? sample_at(s, fixed, static_cast<int32_t>(p), k) : sample_at(s, static_cast<int32_t>(p), fixed, k); };
  // The weights need the positions before clamping. With the clamped ones, the last row would look
  // like a plain copy or get wrong shares.
  const int64_t ca = (i * low / high), cc = ((i + 1) * low / high);
  if (ca == cc) return at(a);
  // The two weights add up to low, hence the division by it. For 150 to 200 dpi and i = 1, a = 0
  // and c = 1, with wc = 300 - 200 = 100 and wa = 200 - 150 = 50, so the result is (100 * at(1) +
  // 50 * at(0)) / 150, rounded down.
  const int64_t wc = (i + 1) * low - cc * high, wa = cc * high - i * low;
  return static_cast<uint8_t>((at(c) * wc + at(a) * wa) / low);
}

TEST_F(GeometryModulesTest, DpiCorrectionSquaresThePixels) {
  const struct {
    int32_t bits, x_dpi, y_dpi, width, height;
  } cases[] = {{8, 200, 100, 1000, 500}, {8, 100, 200, 1000, 500}, {24, 300, 150, 120, 80}, {24, 150, 200, 90, 60}};
  for (const auto& c : cases) {
    clear_attribute_store();
    TestImage page(c.bits, c.bits / 8, c.width, c.height, 0, 0, c.x_dpi, c.y_dpi);
    page.fill_random(4);
    set_side(true);
    store(kFrontImageBag, page.record());
    ASSERT_EQ(CDPICorr::Rql_ProcessProc(kJobBag), 0);
    const image_record out = stored(kFrontImageBag);
    const bool rows = c.y_dpi < c.x_dpi;
    const int32_t high = std::max(c.x_dpi, c.y_dpi), low = std::min(c.x_dpi, c.y_dpi);
    // The side with the lower resolution grows by high / low: 90 pixels at 150 dpi become 90 * 200
    // / 150 = 120 at 200 dpi.
    ASSERT_EQ(out.width, rows ? c.width : c.width * high / low);
    ASSERT_EQ(out.height, rows ? c.height * high / low : c.height);
    ASSERT_EQ(out.x_dpi, high);
    ASSERT_EQ(out.y_dpi, high);
    for (int32_t y = 0; y < out.height; ++y) {
      for (int32_t x = 0; x < out.width; ++x) {
        for (int32_t k = 0; k < c.bits / 8; ++k) {
          const uint8_t want = rows ? stretched_value(page.record(), y, x, true, k) : stretched_value(page.record(), x, y, false, k);
          ASSERT_EQ(sample_at(out, x, y, k), want) << c.x_dpi << "x" << c.y_dpi << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GeometryModulesTest, DpiCorrectionLeavesSquareOrSwitchedOffPages) {
  TestImage bitonal(1, 1, 64, 30, 0, 0, 200, 100);
  bitonal.fill_random(2);
  set_side(true);
  store(kFrontImageBag, bitonal.record());
  ASSERT_EQ(CDPICorr::Rql_ProcessProc(kJobBag), 0);
  const image_record out = stored(kFrontImageBag);
  ASSERT_EQ(out.height, 60);
  for (int32_t y = 0; y < 60; ++y) {
    // At exactly twice the resolution the mix falls wholly on one source row, so each row appears
    // twice and row y comes from y / 2.
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(white_at(out, x, y), white_at(bitonal.record(), x, y / 2));
  }
  // Two reasons to keep a page: 300 x 300 dpi with the module on, and 300 x 150 dpi, which would
  // be stretched, with the module off.
  for (int32_t square : {0, 1}) {
    clear_attribute_store();
    TestImage page(8, 1, 40, 30, 0, 0, 300, square ? 300 : 150);
    set_side(true);
    store(kFrontImageBag, page.record());
    if (!square) put_job("CDPICorr.Enable", 0);
    ASSERT_EQ(CDPICorr::Rql_ProcessProc(kJobBag), 0);
    EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));
  }
}

class BorderCropTest : public ModuleTest {
 protected:
  static void edge_cleanup_on() {
    for (const char* key : {"auto_deskew", "auto_deskew_edges", "auto_crop", "EdgeCleanup.enable"}) put_job(key, 1);
  }
  // Stores the values unchecked, so a test can pass a bad rectangle, including a left of -1.
  static void clip(int32_t left, int32_t top, int32_t width, int32_t height) {
    put_job("Nivra.ManualClip.Enable", 1);
    put_job("Nivra.ManualClip.Left", left);
    put_job("Nivra.ManualClip.Top", top);
    put_job("Nivra.ManualClip.Width", width);
    put_job("Nivra.ManualClip.Height", height);
  }
};

TEST_F(BorderCropTest, MarginIsProratedByTheResolution) {
  const struct {
    int32_t prorate, dpi, expected;
  } cases[] = {{1, 200, 8}, {1, 300, 12}, {1, 100, 4}, {1, 150, 6}, {0, 300, 8}, {0, 100, 8}};
  for (const auto& c : cases) {
    border_crop_settings settings{1, c.prorate, 8, 0, 0, 0, 0, 0};
    // With y_dpi left at zero, the expected distances can come from x_dpi alone. Prorating takes 8
    // as the distance at 200 dpi: 8 * 300 / 200 = 12. Without it, 8 holds at any resolution.
    image_record image{};
    image.x_dpi = c.dpi;
    EXPECT_EQ(border_crop_distance(settings, image), c.expected) << c.prorate << " " << c.dpi;
  }
}

// Each case: edge cleanup on or not, the clip (-1: none), expected rectangle
// (left, top, width, height), or none when the image stays.
TEST_F(BorderCropTest, CutsTheMarginTheClipOrBoth) {
  const struct {
    int32_t width, height, dpi;
    bool cleanup;
    int32_t distance;
    // A first value of -1 marks the whole array as unused, here and in expected. With both margin
    // and clip, the clip counts from the cropped page: 8 + 100 = 108 and 8 + 50 = 58, at its full
    // 400 x 300.
    int32_t clip[4];
    int32_t expected[4];
  } cases[] = {
      {1700, 2200, 200, true, 8, {-1}, {8, 8, 1684, 2184}},
      {300, 300, 200, true, 50, {-1}, {-1}},
      {900, 700, 200, false, 8, {100, 50, 400, 300}, {100, 50, 400, 300}},
      {900, 700, 200, true, 8, {100, 50, 400, 300}, {108, 58, 400, 300}},
      {900, 700, 200, false, 8, {0, 0, 900, 700}, {0, 0, 900, 700}},  // the whole image is a valid clip
      {900, 700, 200, false, 8, {0, 10, 900, 690}, {0, 10, 900, 690}},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    TestImage page(8, 1, c.width, c.height, 0, 0, c.dpi, c.dpi);
    page.fill_random(3);
    set_side(true);
    store(kFrontImageBag, page.record());
    if (c.cleanup) {
      edge_cleanup_on();
      put_job("CBrdCrop.Crop_Dist.Int", c.distance);
    }
    if (c.clip[0] >= 0) clip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    ASSERT_EQ(CBrdCrop::Rql_ProcessProc(kJobBag), 0) << c.width;
    const image_record out = stored(kFrontImageBag);
    if (c.expected[0] < 0) {
      EXPECT_TRUE(same_pixels(out, page.record()));
      continue;
    }
    ASSERT_EQ(out.width, c.expected[2]);
    ASSERT_EQ(out.height, c.expected[3]);
    for (int32_t y = 0; y < out.height; y += 7) {
      for (int32_t x = 0; x < out.width; ++x) {
        ASSERT_EQ(sample_at(out, x, y), sample_at(page.record(), x + c.expected[0], y + c.expected[1]));
      }
    }
  }
}

TEST_F(BorderCropTest, ClipOutsideTheImageFailsAndKeepsIt) {
  const struct {
    // Most of these miss by little: 901 columns of 900, or 690 + 11 = 701 rows of 700. In the
    // fifth, left + width is 2147485000, beyond a 32-bit int, so a wrapped sum would look small
    // enough to pass.
    int32_t clip[4];
    bool height_missing;
  } cases[] = {
      {{-1, 0, 10, 10}, false},       {{0, 0, 901, 10}, false},        {{10, 10, 0, 10}, false},
      {{10, 690, 10, 11}, false},     {{2147483000, 0, 2000, 10}, false}, {{100, 50, 400, 300}, true},
  };
  for (const auto& c : cases) {
    clear_attribute_store();
    TestImage page(8, 1, 900, 700, 0, 0, 200, 200);
    set_side(true);
    store(kFrontImageBag, page.record());
    clip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    // clip() has already stored a height, so the store is emptied and filled again without that
    // key. The other three values would fit the page, which leaves the missing height as the cause
    // of the error.
    if (c.height_missing) {
      clear_attribute_store();
      set_side(true);
      store(kFrontImageBag, page.record());
      put_job("Nivra.ManualClip.Enable", 1);
      put_job("Nivra.ManualClip.Left", 100);
      put_job("Nivra.ManualClip.Top", 50);
      put_job("Nivra.ManualClip.Width", 400);
    }
    EXPECT_EQ(CBrdCrop::Rql_ProcessProc(kJobBag), map_module_error(-9)) << c.clip[0] << " " << c.clip[2];
    EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));
  }
}

TEST_F(BorderCropTest, ScannerCleanupStopsTheMarginAndBitonalCutsAnyColumn) {
  TestImage page(1, 1, 1700, 2200, 0, 0, 200, 200);
  page.fill_random(6);
  set_side(true);
  store(kFrontImageBag, page.record());
  edge_cleanup_on();
  put_job("QvxScsi.Edge.Cleanup.Complete", 1);
  ASSERT_EQ(CBrdCrop::Rql_ProcessProc(kJobBag), 0);
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));

  // The page is still whole after the first run. Clearing auto_deskew keeps the margin off now
  // that the scanner's flag is 0, so the cut must start exactly at the clip's corner.
  put_job("QvxScsi.Edge.Cleanup.Complete", 0);
  put_job("auto_deskew", 0);
  // Column 13 is bit 5 of the second byte and 101 is no multiple of 8, so the rows can't be copied
  // as whole bytes and the bits have to be shifted.
  clip(13, 5, 101, 40);
  ASSERT_EQ(CBrdCrop::Rql_ProcessProc(kJobBag), 0);
  const image_record out = stored(kFrontImageBag);
  ASSERT_EQ(out.width, 101);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 101; ++x) ASSERT_EQ(white_at(out, x, y), white_at(page.record(), x + 13, y + 5));
  }
}

}  // namespace

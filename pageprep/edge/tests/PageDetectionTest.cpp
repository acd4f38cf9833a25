// The page detection module and its driver: a turned bitonal page and its
// binarized gray twin are found and stored, two-sided sheets are detected in
// one call, the done flags keep the back call from detecting again, a
// flagless page keeps its size, refused images end with their codes, and a
// crop window of less than one step rates 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ModuleTestSupport.h"
#include "TestImages.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/PageDetection.h"
#include "pageprep/Pipeline.h"

namespace {

using pageprep::testing::ModuleTest;

// Draws synthetic scans, runs page detection on them and compares the result with the known turn
// and size. Most tests put the images and switches in the attribute store, call the driver with
// the job bag and read angle, size and confidence from the side bags, with the done flag in the
// image bag. The last two tests call the image check, the detection and the confidence formula
// directly, without the store. The page is centred, which leaves 70 pixels of background on each
// side before it is turned.
constexpr int32_t kWidth = 700, kHeight = 900, kPageW = 560, kPageH = 760;

// A light page turned by `degrees` on a dark scanner background, 1-bit or
// 8-bit, 100 dpi.
image_record turned_page(double degrees, int32_t bits) {
  image_record r;
  init_image_record(&r);
  EXPECT_EQ(alloc_image(&r, bits, 1, kWidth, kHeight, 100, 100, 0, 1), 0);
  const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // Measured from pixel centres, so the page is symmetric about the window: x = 349 gives -0.5
      // and x = 350 gives 0.5.
      const double dx = x + 0.5 - kWidth / 2.0, dy = y + 0.5 - kHeight / 2.0;
      // Turning the offset back by the angle gives page coordinates, where the inside test is
      // simply within 280 across and 380 down, whatever the turn.
      const bool page = std::fabs(dx * c + dy * s) <= kPageW / 2.0 && std::fabs(-dx * s + dy * c) <= kPageH / 2.0;
      if (bits == 1) {
        pageprep::testing::set_pixel_bit(r, x, y, page);
      } else {
        r.rows[y][x] = page ? 235 : 40;
      }
    }
  }
  return r;
}

// A light page with a few dark text lines turned by `degrees` on a noisy
// dark scanner background, 8-bit gray or 24-bit colour, 200 dpi.
constexpr int32_t kScanW = 2 * kWidth, kScanH = 2 * kHeight, kScanPageW = 2 * kPageW, kScanPageH = 2 * kPageH;
image_record turned_scan(double degrees, int32_t bits) {
  // These hide the file-level names with the doubled sizes. Resolution doubles as well, so the
  // sheet keeps its physical size.
  constexpr int32_t kWidth = kScanW, kHeight = kScanH, kPageW = kScanPageW, kPageH = kScanPageH;
  image_record r;
  init_image_record(&r);
  // bits / 8 gives 1 or 3 samples, so this function suits only 8 and 24 bits; 1 bit would ask for
  // 0 samples.
  EXPECT_EQ(alloc_image(&r, bits, bits / 8, kWidth, kHeight, 200, 200, 0, 1), 0);
  const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  // A fixed seed gives the same noise in every run, so a failure can be repeated.
  uint32_t noise = 12345;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const double dx = x + 0.5 - kWidth / 2.0, dy = y + 0.5 - kHeight / 2.0;
      const double u = dx * c + dy * s, v = -dx * s + dy * c;
      const bool page = std::fabs(u) <= kPageW / 2.0 && std::fabs(v) <= kPageH / 2.0;
      // Bars 4 pixels high every 40, kept 60 pixels inside the page edge. Adding kPageH keeps the
      // fmod argument positive; a negative v would give a negative remainder, always below 4, and
      // blacken the upper half of the page.
      const bool text = page && std::fabs(u) < kPageW / 2.0 - 60 && std::fmod(v + kPageH, 40.0) < 4.0 &&
                        std::fabs(v) < kPageH / 2.0 - 60;
      // Unsigned arithmetic, so the overflow wraps in a defined way. The generator also advances
      // on text pixels, which do not use the noise.
      noise = noise * 1103515245u + 12345u;
      // The remainder 0 to 8 becomes -4 to 4. Background thus spans 34 to 42, and paper, with the
      // noise halved, 230 to 234.
      const int32_t n = static_cast<int32_t>((noise >> 16) % 9) - 4;
      const uint8_t level = static_cast<uint8_t>(page ? (text ? 30 : 232 + n / 2) : 38 + n);
      for (int32_t k = 0; k < bits / 8; ++k) {
        // Colour pages: a warm paper on a bluish-gray background.
        const int32_t tint = bits == 8 ? 0 : page ? (k == 0 ? -12 : k == 2 ? 6 : 0) : (k == 0 ? 6 : 0);
        r.rows[y][static_cast<int64_t>(x) * (bits / 8) + k] = static_cast<uint8_t>(std::clamp(level + tint, 0, 255));
      }
    }
  }
  return r;
}

class PageDetectionTest : public ModuleTest {
 protected:
  static double stored_double(int32_t bag, const char* key) {
    // A start value far outside the expected results, so that a missing key also fails the
    // caller's comparison.
    double v = -999.0;
    EXPECT_EQ(get_attribute_double(bag, key, kAttributeValue, &v), kAttributeFound) << key;
    return v;
  }
  static int32_t stored_int(int32_t bag, const char* key) {
    int32_t v = -999;
    EXPECT_EQ(get_attribute_int(bag, key, kAttributeValue, &v), kAttributeFound) << key;
    return v;
  }
  // Switches that are off are written as 0, not left out, so a test does not depend on their
  // defaults.
  static void enable(bool deskew, bool crop) {
    put_job("CSkwDet.PageDetection.Bool", 1);
    put_job("auto_deskew", deskew ? 1 : 0);
    put_job("auto_crop", crop ? 1 : 0);
  }
};

TEST_F(PageDetectionTest, FindsTheTurnedPageOnBitonalAndBinarizedScans) {
  for (const int32_t bits : {1, 8}) {
    // Removes the previous round's results and done flag, so each depth is judged on its own
    // detection. The side and the switches must be set again afterwards.
    clear_attribute_store();
    set_side(true);
    enable(true, true);
    // A 1-bit image comes to 2 even when 1 is asked for; setting it here sends the 8-bit page
    // through its binarized form too.
    put_job("CSkewDetect.use_image", 2);
    image_record page = turned_page(1.2, bits);
    store(kFrontImageBag, page);
    ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
    EXPECT_NEAR(stored_double(kFrontSideBag, "CSkwDet.Angle.Double"), 1.2, 0.05) << bits;
    // The binarized page's edge is its traced outline, a few pixels wide.
    const int32_t slack = bits == 1 ? 4 : 8;
    EXPECT_NEAR(stored_int(kFrontSideBag, "CSkwDet.RotWidth.Int"), kPageW, slack) << bits;
    EXPECT_NEAR(stored_int(kFrontSideBag, "CSkwDet.RotHeight.Int"), kPageH, slack) << bits;
    EXPECT_GT(stored_int(kFrontSideBag, "CSkwDet.CropConfidence.Int"), 50) << bits;
    EXPECT_EQ(stored_int(kFrontImageBag, "CSkewDetect.Processing_Done.Bool"), 1);
    free_image_record(&page);
  }
}

TEST_F(PageDetectionTest, FindsTheTurnedPageOnGrayAndColourScansWithDefaultSettings) {
  struct Case {
    int32_t bits;
    double degrees;
  };
  for (const Case c : {Case{8, 1.2}, Case{8, -2.5}, Case{8, 0.6}, Case{8, 0.3}, Case{24, 0.6}, Case{24, 1.2}, Case{24, -1.7}}) {
    clear_attribute_store();
    set_side(true);
    // use_image is not stored, so the loader's default of 0 applies, unlike in the test above.
    enable(true, true);
    image_record page = turned_scan(c.degrees, c.bits);
    store(kFrontImageBag, page);
    ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
    EXPECT_NEAR(stored_double(kFrontSideBag, "CSkwDet.Angle.Double"), c.degrees, 0.05) << c.bits << " " << c.degrees;
    EXPECT_NEAR(stored_int(kFrontSideBag, "CSkwDet.RotWidth.Int"), kScanPageW, 4) << c.bits << " " << c.degrees;
    EXPECT_NEAR(stored_int(kFrontSideBag, "CSkwDet.RotHeight.Int"), kScanPageH, 4) << c.bits << " " << c.degrees;
    EXPECT_GT(stored_int(kFrontSideBag, "CSkwDet.Confidence.Int"), 50) << c.bits << " " << c.degrees;
    free_image_record(&page);
  }
}

TEST_F(PageDetectionTest, RequestedRotationAddsToTheDetectedAngle) {
  set_side(true);
  enable(true, false);
  // 150 hundredths of a degree load as -1.5, so the stored angle is 1.2 - 1.5 = -0.3.
  put_job("rotate_angle", 150);
  image_record page = turned_page(1.2, 1);
  store(kFrontImageBag, page);
  ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
  EXPECT_NEAR(stored_double(kFrontSideBag, "CSkwDet.Angle.Double"), -0.3, 0.05);
  // The page angle keeps the measured turn, without the requested rotation.
  EXPECT_NEAR(stored_double(kFrontSideBag, "CSkwDet.PageAngle.Double"), 1.2, 0.05);
  free_image_record(&page);
}

TEST_F(PageDetectionTest, FlaglessPageKeepsItsSize) {
  for (const int32_t bits : {1, 8}) {
    clear_attribute_store();
    set_side(true);
    enable(false, false);
    // The page is turned on purpose: a detection that ran anyway would report about 2 degrees and
    // the page's 560 x 760 instead of 0 and the window's 700 x 900.
    image_record page = turned_page(2.0, bits);
    store(kFrontImageBag, page);
    ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
    EXPECT_EQ(stored_double(kFrontSideBag, "CSkwDet.Angle.Double"), 0.0);
    EXPECT_EQ(stored_int(kFrontSideBag, "CSkwDet.RotWidth.Int"), kWidth);
    EXPECT_EQ(stored_int(kFrontSideBag, "CSkwDet.RotHeight.Int"), kHeight);
    EXPECT_EQ(stored_double(kFrontSideBag, "CSkwDet.ShiftX.Double"), 0.0);
    free_image_record(&page);
  }
}

TEST_F(PageDetectionTest, BothSidesInTheFrontCallAndNothingInTheBackCall) {
  set_side(true);
  enable(true, true);
  image_record front = turned_page(1.0, 1), back = turned_page(-0.8, 1);
  // Both sides have to be stored before the front call, because that one call detects them
  // together.
  store(kFrontImageBag, front);
  store(kBackImageBag, back);
  ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
  EXPECT_NEAR(stored_double(kFrontSideBag, "CSkwDet.Angle.Double"), 1.0, 0.05);
  EXPECT_NEAR(stored_double(kBackSideBag, "CSkwDet.Angle.Double"), -0.8, 0.05);
  EXPECT_EQ(stored_int(kBackImageBag, "CSkewDetect.Processing_Done.Bool"), 1);
  // Plants a value no detection of this page would give. If the back call detected again, 7.0
  // would be replaced by about -0.8.
  put_attribute_double(kBackSideBag, "CSkwDet.Angle.Double", kAttributeValue, 7.0);
  set_side(false);
  ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
  EXPECT_EQ(stored_double(kBackSideBag, "CSkwDet.Angle.Double"), 7.0);
  free_image_record(&front);
  free_image_record(&back);
}

TEST_F(PageDetectionTest, DisabledModuleWritesNothing) {
  set_side(true);
  put_job("CSkwDet.PageDetection.Bool", 0);
  // Deskew is requested, so only the module's own switch can account for the missing output.
  put_job("auto_deskew", 1);
  image_record page = turned_page(1.0, 1);
  store(kFrontImageBag, page);
  ASSERT_EQ(CSkwDet::Rql_ProcessProc(kJobBag), 0);
  int32_t done = 0;
  // The done flag must be absent altogether, not merely stored as 0.
  EXPECT_EQ(get_attribute_int(kFrontImageBag, "CSkewDetect.Processing_Done.Bool", kAttributeValue, &done),
            kAttributeNotFound);
  free_image_record(&page);
}

TEST(DetectionImageChecks, RefusedImagesEndBeforeAnyRecordIsTouched) {
  image_record good{};
  good.width = 64;
  good.height = 32;
  good.bits_per_pixel = 1;
  good.samples_per_pixel = 1;
  // Exactly enough for 64 one-bit pixels, so the case with 7 bytes is the smallest shortfall.
  good.bytes_per_row = 8;
  good.x_dpi = good.y_dpi = 200;
  uint8_t row[8] = {};
  uint8_t* rows[32];
  // All 32 rows share one buffer, which is enough because no test here depends on their content.
  for (uint8_t*& r : rows) r = row;
  good.rows = rows;
  struct Case {
    int32_t x_dpi, width, bytes_per_row, expected;
  };
  for (const Case c : {Case{200, 64, 8, 0}, Case{0, 64, 8, kDetectNoResolution}, Case{200, 0, 8, kDetectBadSize},
                       Case{200, -5, 8, kDetectBadSize}, Case{200, 64, 7, kDetectShortRows}}) {
    image_record image = good;
    image.x_dpi = c.x_dpi;
    image.width = c.width;
    image.bytes_per_row = c.bytes_per_row;
    EXPECT_EQ(check_detection_image(image), c.expected) << c.x_dpi << " " << c.width << " " << c.bytes_per_row;
    page_detect_results results;
    // The fill marks the record: if rot_width still holds it after the call, a refused image left
    // that result alone. The edge lists are zeroed again so that the call does not meet the
    // pattern there.
    std::memset(&results, 0x5A, sizeof results);
    std::memset(&results.edges, 0, sizeof results.edges);
    page_detect_settings settings{};
    // The accepted image is only checked, not run; the cases here are about refusals.
    if (c.expected != 0) {
      EXPECT_EQ(run_page_detection(0, settings, &image, &results, settings, nullptr, nullptr), c.expected);
      EXPECT_EQ(results.skew.rot_width, 0x5A5A5A5A);
    }
  }
}

// The rating is the supporting steps as a percentage of the whole steps in the window: 400 / 4 =
// 100 steps, 66 supporting, gives 66. An extent of 3 with step 4 holds 0 whole steps, which leaves
// nothing to divide by, so 0 is expected.
TEST(CropConfidence, WindowsBelowOneStepRateZero) {
  struct Case {
    int32_t supporting, extent, step, expected;
  };
  for (const Case c : {Case{10, 40, 4, 100}, Case{5, 40, 4, 50}, Case{66, 400, 4, 66}, Case{3, 3, 4, 0},
                       Case{3, 0, 1, 0}}) {
    EXPECT_EQ(crop_confidence_from_extent(c.supporting, c.extent, c.step), c.expected) << c.extent;
  }
}

}  // namespace

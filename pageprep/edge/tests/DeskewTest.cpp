// The deskew module: resample choice and tone table, when it leaves the
// page alone, the cut, the shear, the rotation of gray, colour and bitonal
// pages with their fills, and images it does not take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ModuleTestSupport.h"
#include "TestImages.h"
#include "pageprep/Deskew.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/PageDetectRecords.h"

namespace {

using pageprep::testing::ModuleTest;
using pageprep::testing::same_pixels;
using pageprep::testing::sample_at;
using pageprep::testing::set_sample;
using pageprep::testing::TestImage;
using pageprep::testing::white_at;

// Fixture for driving the module end to end. Detection results and the tone table reach
// Rql_ProcessProc through the attribute store and not as arguments, so a test has to save them
// before it runs the module.
class DeskewTest : public ModuleTest {
 protected:
  // The detection record of a page on which nothing was found.
  static page_detect_results defaults_for(const image_record& image) {
    // Load from the front side's bag, so the record holds defaults only while that bag has no
    // detection values; call this before save(). The check is an EXPECT because an ASSERT can't be
    // used in a function that returns a value.
    page_detect_results results;
    EXPECT_EQ(load_page_detect_results(kFrontSideBag, 0, &results, image), 0);
    return results;
  }
  static void save(const page_detect_results& results) {
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with
    // whatever the store holds.
    ASSERT_EQ(save_page_detect_results(kFrontSideBag, results, 300, 300), 0);
  }
  static void put_tone_table(const uint8_t* table, int32_t size) {
    // The size is passed on as given, so that a test can store a table shorter or longer than 256
    // bytes.
    put_attribute_buffer(kJobBag, "Gamma.lut", kAttributeValue, table, size);
  }
};

void fill_pattern(TestImage& image) {
  // On a bitonal page this is 1 / 8 = 0 and nothing is written; tests with bitonal pages use
  // fill_random or set their bits themselves.
  const int32_t samples = image.record().bits_per_pixel / 8;
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      for (int32_t k = 0; k < samples; ++k) {
        // Values run from 1 to 250, so a page byte is never mistaken for the black 0 of an
        // untouched buffer. One column adds 7 and one row 13, modulo 250, so a copy that is off by
        // a pixel shows up.
        set_sample(image.record(), x, y, k, static_cast<uint8_t>(1 + (x * 7 + y * 13 + k * 51) % 250));
      }
    }
  }
}

TEST_F(DeskewTest, ResampleMethodFollowsTheAngleThresholds) {
  // What counts is the distance to the nearest half turn: 179.7 is 0.3 degrees from 180 and gets
  // method 1, while 0.4 already gets 2. A configured 3 is taken at 20 and 90 degrees, but at 10
  // and 170, both 10 degrees from level, the answer stays 2.
  const struct {
    double angle;
    int32_t configured;  // -1: not configured
    int32_t expected;
  } cases[] = {{0.005, -1, 0}, {0.2, -1, 1}, {5.0, -1, 2}, {179.995, -1, 0}, {0.4, -1, 2},
               {-0.2, -1, 1},  {20.0, 3, 3}, {10.0, 3, 2}, {90.0, 3, 3},     {170.0, 3, 2}, {179.7, 3, 1}};
  for (const auto& c : cases) {
    // Without this a method stored by an earlier case would still be configured when a case with
    // -1 runs.
    clear_attribute_store();
    if (c.configured >= 0) put_job("SkewCorrection.Resample_Method", c.configured);
    deskew_settings settings;
    ASSERT_EQ(CSkwCorr::Rql_LoadSettings(kFrontImageBag, c.angle, &settings), 0);
    EXPECT_EQ(settings.resample_method, c.expected) << c.angle;
    EXPECT_EQ(settings.fast_rotation, 1);
  }
}

TEST_F(DeskewTest, ToneTableIsTakenOnlyWhole) {
  std::vector<uint8_t> table(300);
  // The product wraps at 8 bits, so entry 100 holds 300 - 256 = 44.
  for (size_t k = 0; k < table.size(); ++k) table[k] = static_cast<uint8_t>(k * 3);
  deskew_settings settings;
  put_tone_table(table.data(), 200);
  ASSERT_EQ(CSkwCorr::Rql_LoadSettings(kFrontImageBag, 1.0, &settings), 0);
  // 200 bytes can't cover the 256 possible values, so the table is refused as a whole and the null
  // pointer means that no mapping takes place.
  EXPECT_EQ(settings.tone_table_in_use, nullptr);
  put_tone_table(table.data(), 300);
  ASSERT_EQ(CSkwCorr::Rql_LoadSettings(kFrontImageBag, 1.0, &settings), 0);
  // The pointer leads into the same settings object. A copy of the struct would still point at the
  // original's table, so the original has to outlive it.
  ASSERT_EQ(settings.tone_table_in_use, settings.tone_table);
  EXPECT_EQ(std::memcmp(settings.tone_table, table.data(), 256), 0);
}

TEST_F(DeskewTest, BitonalOutputWithNothingDetectedLeavesTheStoredImage) {
  TestImage page(8, 1, 64, 48);
  fill_pattern(page);
  set_side(true);
  store(kFrontImageBag, page.record());
  // The stored page has 8 bits and format 3 asks for bitonal output. The module must not convert
  // it or write anything back when there is no detection to act on.
  put_job("output_image_color_format", 3);
  ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));
}

// A side without detection results (the rotation at angle 0 would turn its
// last row and column into fill and halve the colour detail) comes back as
// it was, in every format.
TEST_F(DeskewTest, PageWithoutDetectionComesBackUnchanged) {
  for (int32_t bits : {8, 24, 32, 1}) {
    clear_attribute_store();
    TestImage page(bits, bits / 8 > 0 ? bits / 8 : 1, 61, 47);
    // Random bytes also work for the bitonal page, where fill_pattern would write nothing.
    page.fill_random(5);
    set_side(true);
    store(kFrontImageBag, page.record());
    put_job("output_image_color_format", bits == 1 ? 1 : 2);
    ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0) << bits;
    EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record())) << bits;
  }
}

TEST_F(DeskewTest, CutWithToneTableMapsEveryByte) {
  TestImage page(24, 3, 40, 30);
  fill_pattern(page);
  set_side(true);
  store(kFrontImageBag, page.record());
  put_job("output_image_color_format", 1);
  page_detect_results results = defaults_for(page.record());
  // The angle is still the default, so it is the cut type that makes the module process this page
  // at all; compare the test above, where such a page is left alone.
  results.skew.deskew_type = kDeskewCut;
  save(results);
  uint8_t table[256];
  // Inversion undoes itself: 8 becomes 247 and a second pass gives 8 again. A table applied twice
  // therefore fails here just as one not applied at all, since no byte equals its own inverse.
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(255 - k);
  put_tone_table(table, 256);
  ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
  const image_record out = stored(kFrontImageBag);
  ASSERT_EQ(out.width, 40);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(sample_at(out, x, y, k), table[sample_at(page.record(), x, y, k)]);
    }
  }
}

// The cut is a translation; what it does not reach shows the fill colour.
TEST_F(DeskewTest, CutTranslatesAndFillsWhatItDoesNotReach) {
  TestImage page(8, 1, 300, 200);
  fill_pattern(page);
  page_skew_result skew;
  page_quad quad;
  init_page_detect_results(page.record(), &skew, &quad);
  deskew_settings settings;
  ASSERT_EQ(CSkwCorr::Rql_LoadSettings(kFrontImageBag, 0.0, &settings), 0);
  const uint8_t fill[3] = {77, 77, 77};
  // A negative shift moves the window into the page: with (-10, -20) result pixel (0, 0) is source
  // pixel (10, 20). With -190 the window starts at row 190 of 200, so ten rows are copied and the
  // other forty are fill.
  const struct {
    double shift_x, shift_y;
    int32_t copied_rows;
  } cases[] = {{-10, -20, 50}, {-10, -190, 10}};
  for (const auto& c : cases) {
    skew.shift_x = c.shift_x;
    skew.shift_y = c.shift_y;
    skew.rot_width = 100;
    skew.rot_height = 50;
    image_record out;
    init_image_record(&out);
    ASSERT_EQ(cut_gray_or_color(settings, fill, page.record(), &out, skew), 0);
    for (int32_t y = 0; y < 50; ++y) {
      for (int32_t x = 0; x < 100; ++x) {
        // The row test comes first because from copied_rows on the source row would lie beyond the
        // page.
        const uint8_t want = y < c.copied_rows ? sample_at(page.record(), x + 10, y - static_cast<int32_t>(c.shift_y)) : 77;
        ASSERT_EQ(out.rows[y][x], want) << x << "," << y;
      }
    }
    // The cut allocates the result, and each case starts with a fresh record, so it has to be
    // released here.
    free_image_record(&out);
  }
}

TEST_F(DeskewTest, BitonalCutTakesWholeBytesAndFillsWhite) {
  TestImage page(1, 1, 64, 20);
  page.fill_random(9);
  page_skew_result skew;
  page_quad quad;
  init_page_detect_results(page.record(), &skew, &quad);
  // 13 pixels are one whole byte and 5 bits. The bitonal cut drops the 5 bits, so result column 0
  // shows source column 8 and not 13.
  skew.shift_x = -13;
  skew.rot_width = 40;
  skew.rot_height = 30;  // ten rows below the source
  deskew_settings settings;
  ASSERT_EQ(CSkwCorr::Rql_LoadSettings(kFrontImageBag, 0.0, &settings), 0);
  image_record out;
  init_image_record(&out);
  ASSERT_EQ(deskew_bitonal(settings, kDeskewCut, page.record(), &out, skew, quad), 0);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(white_at(out, x, y), y < 20 ? white_at(page.record(), x + 8, y) : true) << x << "," << y;
    }
  }
  free_image_record(&out);
}

TEST_F(DeskewTest, ShearMovesWholePixels) {
  TestImage page(8, 1, 120, 90);
  fill_pattern(page);
  page_skew_result skew;
  page_quad quad;
  init_page_detect_results(page.record(), &skew, &quad);
  {
    // Angle 0: every row shifts by trunc(br.x - W) = -1, one column is lost
    // at each end, and the first 8 columns of source row 0 stay black.
    image_record out;
    init_image_record(&out);
    ASSERT_EQ(shear_gray_or_color(page.record(), &out, skew, quad), 0);
    ASSERT_EQ(out.width, 120);
    ASSERT_EQ(out.height, 90);
    for (int32_t y = 0; y < 90; ++y) {
      for (int32_t x = 0; x < 120; ++x) {
        // Columns 1 to 118 take source columns 0 to 117. In row 0 the copy starts at source column
        // 8, which lands in result column 9. The pattern holds no 0, so a 0 is surely an unwritten
        // byte.
        const bool copied = x >= 1 && x <= 118 && (y > 0 || x >= 9);
        ASSERT_EQ(out.rows[y][x], copied ? sample_at(page.record(), x - 1, y) : 0) << x << "," << y;
      }
    }
    free_image_record(&out);
  }
  // A small positive angle: no interpolation, so only page values and the
  // buffer's black arrive.
  TestImage flat(8, 1, 120, 90);
  for (int32_t y = 0; y < 90; ++y) {
    for (int32_t x = 0; x < 120; ++x) set_sample(flat.record(), x, y, 0, 200);
  }
  // The skew record and quadrilateral of the upright case are reused; just the angle changes.
  skew.angle = 1.5;
  image_record out;
  init_image_record(&out);
  ASSERT_EQ(shear_gray_or_color(flat.record(), &out, skew, quad), 0);
  int32_t page_pixels = 0;
  for (int32_t y = 0; y < 90; ++y) {
    for (int32_t x = 0; x < 120; ++x) {
      ASSERT_TRUE(out.rows[y][x] == 0 || out.rows[y][x] == 200);
      page_pixels += out.rows[y][x] == 200;
    }
  }
  // 1.5 degrees shifts by about 2.4 pixels over 90 rows and 3.1 over 120 columns. The black wedges
  // this leaves are far smaller than the 1080 pixels allowed.
  EXPECT_GT(page_pixels, 120 * 90 * 9 / 10);
  free_image_record(&out);
}

// A colour page rotated by 3 degrees: the corners outside the source show
// the background median, through the tone table once; the fast mode's first
// and third bytes come from a half-resolution plane.
// A stored angle, shift or origin that is no number is no correction: the
// module fails with the stored image kept, never painting the page.
TEST_F(DeskewTest, StoredSkewThatIsNoNumberKeepsThePage) {
  const struct {
    const char* key;
    // 1e308 is finite, so a test for NaN and infinity alone would let it through; the module has
    // to refuse values out of range too.
    double value;
  } cases[] = {{"CSkwDet.Angle.Double", NAN},         {"CSkwDet.Angle.Double", INFINITY},
               {"CSkwDet.Angle.Double", 1e308},       {"CSkwDet.ShiftX.Double", NAN},
               {"CSkwDet.UsePageTLX.Double", NAN},    {"CSkwDet.UsePageTLY.Double", 1e308}};
  for (int32_t bits : {8, 24, 1}) {
    for (const auto& c : cases) {
      clear_attribute_store();
      TestImage page(bits, bits / 8 > 0 ? bits / 8 : 1, 61, 47);
      page.fill_random(9);
      set_side(true);
      store(kFrontImageBag, page.record());
      put_job("output_image_color_format", 2);
      // A good angle goes in first, so the cases that spoil a shift or an origin still have a
      // rotation to do. In the angle cases the next line overwrites it.
      put_attribute_double(kFrontSideBag, "CSkwDet.Angle.Double", kAttributeValue, 2.5);
      put_attribute_double(kFrontSideBag, c.key, kAttributeValue, c.value);
      EXPECT_LT(CSkwCorr::Rql_ProcessProc(kJobBag), 0) << bits << " " << c.key << " " << c.value;
      EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record())) << bits << " " << c.key << " " << c.value;
    }
  }
}

// A stored size of the deskewed page that the scan cannot have (turned by
// any angle it fits within its width plus height) would allocate only fill:
// the module fails and keeps the page.
TEST_F(DeskewTest, StoredSizeBeyondTheTurnedScanKeepsThePage) {
  for (const char* key : {"CSkwDet.RotWidth.Int", "CSkwDet.RotHeight.Int"}) {
    // The 61 x 47 scan has a width plus height of 108, so 109 is the first size that must be
    // refused.
    for (int32_t size : {109, 1000000}) {
      clear_attribute_store();
      TestImage page(8, 1, 61, 47);
      page.fill_random(4);
      set_side(true);
      store(kFrontImageBag, page.record());
      put_job("output_image_color_format", 2);
      put_attribute_double(kFrontSideBag, "CSkwDet.Angle.Double", kAttributeValue, 2.5);
      put_attribute_int(kFrontSideBag, key, kAttributeValue, size);
      EXPECT_LT(CSkwCorr::Rql_ProcessProc(kJobBag), 0) << key << " " << size;
      EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record())) << key << " " << size;
    }
  }
}

TEST_F(DeskewTest, ColourRotationFillsWithTheBackgroundMappedOnce) {
  uint8_t table[256];
  // Mapping once and mapping twice give different results: 10 becomes 53, and 53 would become 268
  // - 256 = 12. No value maps to itself, so a skipped table shows as well.
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>((k * 5 + 3) & 255);
  for (bool with_table : {false, true}) {
    for (int32_t fast : {0, 1}) {
      clear_attribute_store();
      TestImage page(24, 3, 80, 60);
      fill_pattern(page);
      set_side(true);
      store(kFrontImageBag, page.record());
      put_job("output_image_color_format", 1);
      put_job("CSkwCor.Do_Fast_Rotation.Bool", fast);
      if (with_table) put_tone_table(table, 256);
      page_detect_results results = defaults_for(page.record());
      // A different median for each channel also exposes channels that are swapped in the fill.
      results.scanner_bkg.median[0] = 10;
      results.scanner_bkg.median[1] = 20;
      results.scanner_bkg.median[2] = 30;
      results.skew.angle = 3.0;
      save(results);
      ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
      const image_record out = stored(kFrontImageBag);
      ASSERT_EQ(out.width, 80);
      ASSERT_EQ(out.bits_per_pixel, 24);
      // Result pixel (0, 59) samples the source at x = -59 sin 3 degrees,
      // left of the source.
      for (int32_t k = 0; k < 3; ++k) {
        const uint8_t median = static_cast<uint8_t>(10 * (k + 1));
        EXPECT_EQ(sample_at(out, 0, 59, k), with_table ? table[median] : median) << with_table << fast << k;
      }
      // Blocks of 2 x 2 pixels starting at even coordinates share bytes 0 and 2. Byte 1 is left
      // out of the comparison because the half-resolution plane doesn't supply it. Both sides of
      // the page are even, so the blocks cover it completely.
      if (fast == 1) {
        for (int32_t y = 0; y + 1 < 60; y += 2) {
          for (int32_t x = 0; x + 1 < 80; x += 2) {
            for (int32_t k : {0, 2}) {
              const uint8_t v = sample_at(out, x, y, k);
              ASSERT_EQ(sample_at(out, x + 1, y, k), v);
              ASSERT_EQ(sample_at(out, x, y + 1, k), v);
              ASSERT_EQ(sample_at(out, x + 1, y + 1, k), v);
            }
          }
        }
      }
    }
  }
}

TEST_F(DeskewTest, BitonalRotationStaysBitonalWithWhiteFill) {
  TestImage page(1, 1, 200, 150);
  for (int32_t y = 0; y < 150; ++y) {
    for (int32_t x = 0; x < 200; ++x) pageprep::testing::set_pixel_bit(page.record(), x, y, !(x >= 60 && x < 140 && y >= 40 && y < 110));
  }
  set_side(true);
  store(kFrontImageBag, page.record());
  page_detect_results results = defaults_for(page.record());
  results.skew.angle = 2.0;
  // Smaller than the 200 x 150 source, to show that the result takes its size from the detection
  // record.
  results.skew.rot_width = 190;
  results.skew.rot_height = 140;
  save(results);
  ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
  const image_record out = stored(kFrontImageBag);
  ASSERT_EQ(out.bits_per_pixel, 1);
  ASSERT_EQ(out.width, 190);
  ASSERT_EQ(out.height, 140);
  EXPECT_TRUE(white_at(out, 189, 0));    // fill
  EXPECT_TRUE(white_at(out, 189, 139));  // fill or page white
  // Turning by 2 degrees about the origin moves this point by about 4 pixels, and the nearest
  // border of the block is 34 away, so rounding can't decide the outcome.
  EXPECT_FALSE(white_at(out, 100, 75));  // inside the black block
  EXPECT_TRUE(white_at(out, 10, 75));
}

TEST_F(DeskewTest, ImageWithTwoSamplesPerPixelGivesNoResult) {
  std::vector<uint8_t> pixels(16 * 8 * 2, 50);
  std::vector<uint8_t*> rows(8);
  for (int y = 0; y < 8; ++y) rows[static_cast<size_t>(y)] = pixels.data() + y * 32;
  // The vectors own the pixels and row pointers, so this record must not be passed to
  // free_image_record.
  image_record image{pixels.data(), rows.data(), 16, 8, 32, 2, 16, 300, 300, 0};
  page_skew_result skew;
  page_quad quad;
  init_page_detect_results(image, &skew, &quad);
  skew.angle = 1.0;
  deskew_settings settings;
  ASSERT_EQ(CSkwCorr::Rql_LoadSettings(kFrontImageBag, 1.0, &settings), 0);
  image_record out;
  init_image_record(&out);
  const uint8_t background[3] = {1, 2, 3};
  // The return value is 0 even though there is no image, so a caller has to look at out.pixels to
  // learn whether there is a result.
  EXPECT_EQ(deskew_page(settings, image, &out, skew, quad, quad, background), 0);
  EXPECT_EQ(out.pixels, nullptr);
}

TEST_F(DeskewTest, SwitchedOffDoesNothing) {
  TestImage page(8, 1, 30, 20);
  fill_pattern(page);
  set_side(true);
  store(kFrontImageBag, page.record());
  put_job("CSkwCor.Enable", 0);
  page_detect_results results = defaults_for(page.record());
  // At 5 degrees the page would be rotated, so it is the switch alone that keeps it.
  results.skew.angle = 5.0;
  save(results);
  ASSERT_EQ(CSkwCorr::Rql_ProcessProc(kJobBag), 0);
  EXPECT_TRUE(same_pixels(stored(kFrontImageBag), page.record()));
}

}  // namespace

// The bitonal conversion module in the pipeline: what it stores for each
// output format, 1-bit pages, the barcode source copy, the threshold
// written back, and whole calls of the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BitonalTestPages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/BitonalSettings.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/PagePrepKit.h"

namespace {

using namespace bitonal_test;

// These tests drive the module through the attribute store, the state that all of them share. The
// fixture empties the store and marks the front as current. A test then stores a page, puts its
// options in the job bag, calls the module on that bag and reads the results from the front image
// bag. Options have to be set after SetUp and before the call, because clearing the store drops
// them.
class BitonalModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  }
  void TearDown() override { clear_attribute_store(); }

  // Stores a text-like page of the format as the front "Image".
  static void store_page(int32_t bits, int32_t w = 200, int32_t h = 160) {
    Page page(bits, w, h, 0);
    paint(*page, [](int32_t x, int32_t y, int32_t k) -> uint8_t {
      // Ink fills rows 7 to 11 of every 20 and columns 0 to 2 of every 9, so (1, 8) is ink and (5,
      // 8) is paper.
      return ((y % 20) > 6 && (y % 20) < 12 && (x % 9) < 3) ? static_cast<uint8_t>(30 + k) : 210;
    });
    image_record record = *page;
    // The page object ends with this function, so the store is given a separate clone.
    image_record copy;
    init_image_record(&copy);
    // A failed ASSERT leaves just this helper; the calling test carries on without a stored page.
    ASSERT_EQ(0, clone_image(record, &copy));
    ASSERT_EQ(0, put_image_attribute(kFrontImageBag, kImageKey, &copy));
  }
  static image_record stored(const char* key) {
    image_record r;
    init_image_record(&r);
    // The result is ignored: for a missing key the record stays as initialised, and the tests read
    // null rows as "not stored".
    get_image_attribute(kFrontImageBag, key, &r);
    return r;
  }
  // The unlikely preset comes back when the key is absent, so a test can tell "not written" from a
  // real value.
  static int32_t int_of(int32_t bag, const char* key, int32_t preset = -12345) {
    int32_t v = preset;
    get_attribute_int(bag, key, kAttributeValue, &v);
    return v;
  }
};

TEST_F(BitonalModuleTest, BitonalOutputReplacesTheImage) {
  store_page(8);
  put_attribute_int(kJobBag, "output_image_color_format", kAttributeValue, 3);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  const image_record image = stored(kImageKey);
  EXPECT_EQ(image.bits_per_pixel, 1);
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(int_of(kFrontImageBag, kInvertedBitonalKey), 1);
  // The threshold is stored as the complement of the brightness: brightness 127 gives 128.
  EXPECT_EQ(int_of(kFrontImageBag, "global_threshold"), 255 - 127);
  EXPECT_FALSE(white_at(image, 1, 8)) << "ink";
  EXPECT_TRUE(white_at(image, 5, 8)) << "paper";
  EXPECT_EQ(stored("CAOrient.Image.Image").rows, nullptr);
  EXPECT_EQ(stored("Image.Threshold.Source").rows, nullptr);
}

TEST_F(BitonalModuleTest, GreyOutputWithOrientationKeepsTheImage) {
  store_page(24);
  put_attribute_int(kJobBag, "output_image_color_format", kAttributeValue, 2);
  // Grey output alone needs no bitonal image; orientation detection does, and gets it under its
  // own key beside the untouched page.
  put_attribute_int(kJobBag, "DetectOrientation.Enable", kAttributeValue, 1);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  EXPECT_EQ(stored(kImageKey).bits_per_pixel, 24);
  const image_record bitonal = stored("CAOrient.Image.Image");
  ASSERT_NE(bitonal.rows, nullptr);
  EXPECT_EQ(bitonal.bits_per_pixel, 1);
  EXPECT_EQ(int_of(kFrontImageBag, "global_threshold"), -12345) << "not written";
}

TEST_F(BitonalModuleTest, NotEnabledOrBitonalInputLeavesEverything) {
  store_page(8);
  put_attribute_int(kJobBag, "output_image_color_format", kAttributeValue, 2);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  EXPECT_EQ(stored(kImageKey).bits_per_pixel, 8);
  EXPECT_EQ(stored("CAOrient.Image.Image").rows, nullptr);

  clear_attribute_store();
  // Clearing also removed the mark that SetUp made, so it is set again for the second case.
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  // The fill is not symmetric: an inverted page would show 0xF0 in place of 0x0F.
  Page page(1, 64, 32, 0x0F);
  image_record copy;
  init_image_record(&copy);
  ASSERT_EQ(0, clone_image(*page, &copy));
  ASSERT_EQ(0, put_image_attribute(kFrontImageBag, kImageKey, &copy));
  put_attribute_int(kFrontImageBag, kInvertedBitonalKey, kAttributeValue, 1);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  const image_record image = stored(kImageKey);
  EXPECT_EQ(image.rows[5][0], 0x0F);
  EXPECT_EQ(int_of(kFrontImageBag, "global_threshold"), -12345);
}

TEST_F(BitonalModuleTest, BarcodeSourceIsACopyOfTheInput) {
  store_page(8);
  const image_record before = stored(kImageKey);
  // The input is saved before the call because the conversion replaces the stored image. Taking
  // width bytes a row fits 8-bit pixels and leaves out any row padding.
  std::string input_bytes;
  for (int32_t y = 0; y < before.height; ++y)
    input_bytes.append(reinterpret_cast<const char*>(before.rows[y]), static_cast<size_t>(before.width));
  put_attribute_int(kJobBag, "Barcode.sw.algorithm", kAttributeValue, 2);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  const image_record source = stored("Image.Threshold.Source");
  ASSERT_NE(source.rows, nullptr);
  ASSERT_EQ(source.bits_per_pixel, 8);
  std::string source_bytes;
  for (int32_t y = 0; y < source.height; ++y)
    source_bytes.append(reinterpret_cast<const char*>(source.rows[y]), static_cast<size_t>(source.width));
  EXPECT_EQ(source_bytes, input_bytes);
  EXPECT_EQ(stored(kImageKey).bits_per_pixel, 1);
}

TEST_F(BitonalModuleTest, AutomaticBrightnessIsWrittenBack) {
  store_page(8);
  put_attribute_int(kJobBag, "intelligent_contrast_enabled", kAttributeValue, 1);
  put_attribute_int(kJobBag, "intelligent_brightness_enabled", kAttributeValue, 1);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  const int32_t written = int_of(kFrontImageBag, "global_threshold");
  // Ink is 30 and paper 210, so a usable cut lies strictly between them. Differing from 127 shows
  // that it was computed from the page. An unwritten threshold would give 255 + 12345 and fail the
  // upper bound.
  EXPECT_GT(255 - written, 30);
  EXPECT_LT(255 - written, 210);
  EXPECT_NE(255 - written, 127);
}

TEST_F(BitonalModuleTest, ProcessedPageQuadBoundsTheConversion) {
  // With fixed contrast and brightness the simple path converts the whole
  // image; with automatic ones the inset page decides the histograms. A
  // processed page far off the image must not upset either.
  store_page(8);
  put_attribute_int(kJobBag, "intelligent_contrast_enabled", kAttributeValue, 1);
  put_attribute_int(kJobBag, "intelligent_brightness_enabled", kAttributeValue, 1);
  // 1e300 is finite but far beyond any 32-bit pixel coordinate.
  for (const char* key : {"CSkwDet.ProcessedPageTLX.Double", "CSkwDet.ProcessedPageLMSTLX.Double",
                          "CSkwDet.ProcessedPageBRY.Double", "CSkwDet.ProcessedPageLMSBRY.Double"})
    put_attribute_double(kFrontSideBag, key, kAttributeValue, 1e300);
  // The product exceeds the range of a double and becomes minus infinity, so a non-finite corner
  // is covered too.
  put_attribute_double(kFrontSideBag, "CSkwDet.ProcessedPageTRY.Double", kAttributeValue, -1e308 * 10);
  ASSERT_EQ(0, CBinarize::Rql_ProcessProc(kJobBag));
  EXPECT_EQ(stored(kImageKey).bits_per_pixel, 1);
}

TEST(BitonalLibrary, BinarizationFlagTurnsGreyAndColourPagesIntoBitonalPages) {
  // Each depth gets its own start and shutdown of the library, with both operation strings run in
  // between.
  for (int32_t bits : {8, 24, 32}) {
    init_page_prep_kit(nullptr);
    Page page(bits, 120, 90, 0);
    paint(*page, [](int32_t x, int32_t y, int32_t) -> uint8_t { return (x / 6 + y / 6) % 2 ? 30 : 220; });
    image_record out;
    init_image_record(&out);
    char messages[256] = "";
    for (const char* ops :
         {"_DoBinarization_",
          "_DoBinarization_ _LoadSettingsFile_<PropertyName=\"intelligent_contrast_enabled\" Value=\"1\"> "
          "_LoadSettingsFile_<PropertyName=\"intelligent_brightness_enabled\" Value=\"1\">"}) {
      ASSERT_EQ(0, page_prep_kit(ops, messages, sizeof messages, page.get(), &out, nullptr, nullptr, nullptr, nullptr))
          << bits;
      EXPECT_EQ(out.bits_per_pixel, 1) << bits;
      EXPECT_EQ(out.width, 120);
      // The squares are 6 pixels wide: (20, 8) has index sum 3 + 1, even and light; (26, 8) has 4
      // + 1, odd and dark. Comparing the two catches an all-white or all-black result.
      EXPECT_FALSE(white_at(out, 20, 8) == white_at(out, 26, 8)) << "neighbouring squares differ";
      // The same record receives the next call's output, so this image is released first.
      release_page_prep_kit_image(&out);
    }
    shutdown_page_prep_kit();
  }
}

}  // namespace

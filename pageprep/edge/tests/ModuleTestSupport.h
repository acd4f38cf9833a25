// Helpers of the module tests: a store cleared around every test, sides put
// into it, and the stored image read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"

namespace pageprep::testing {

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }

  // Makes the front (or back) side current.
  static void set_side(bool front) { put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, front ? 1 : 0); }
  static void put_job(const char* key, int32_t value) { put_attribute_int(kJobBag, key, kAttributeValue, value); }
  // Stores a copy of the record as "Image" of the bag.
  static void store(int32_t image_bag, const image_record& image) {
    image_record copy;
    init_image_record(&copy);
    ASSERT_EQ(clone_image(image, &copy), 0);
    ASSERT_EQ(put_image_attribute(image_bag, kImageKey, &copy), 0);
    if (image.bits_per_pixel == 1) put_attribute_int(image_bag, kInvertedBitonalKey, kAttributeValue, 1);
  }
  static image_record stored(int32_t image_bag) {
    image_record image;
    init_image_record(&image);
    EXPECT_EQ(get_image_attribute(image_bag, kImageKey, &image), kAttributeFound);
    return image;
  }
};

// Every pixel byte of two images of one format and size are equal.
inline bool same_pixels(const image_record& a, const image_record& b) {
  if (a.width != b.width || a.height != b.height || a.bits_per_pixel != b.bits_per_pixel ||
      a.samples_per_pixel != b.samples_per_pixel) {
    return false;
  }
  const int64_t bytes = image_row_data_bytes(a.bits_per_pixel, a.samples_per_pixel, a.width);
  for (int32_t y = 0; y < a.height; ++y) {
    for (int64_t k = 0; k < bytes; ++k) {
      if (a.rows[y][k] != b.rows[y][k]) return false;
    }
  }
  return true;
}

}  // namespace pageprep::testing

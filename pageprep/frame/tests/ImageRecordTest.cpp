// Image records: the row-size rule, copies, conversions, and images in the
// store with the one-time bitonal inversion.
#include "pageprep/ImageRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"

namespace {

class ImageRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_attribute_store(); }
  void TearDown() override { clear_attribute_store(); }
};

TEST_F(ImageRecordTest, RowSizeRule) {
  struct Case {
    int32_t bits, samples, width, row_bytes;
  };
  const Case cases[] = {{1, 1, 1, 4}, {1, 1, 33, 8}, {1, 1, 32, 4}, {8, 1, 5, 8},
                        {24, 3, 5, 16}, {32, 4, 5, 20}, {8, 1, 4, 4}, {1, 1, 0, 0}};
  for (const auto& c : cases) {
    image_record image;
    init_image_record(&image);
    if (c.width > 0) {
      ASSERT_EQ(alloc_image(&image, c.bits, c.samples, c.width, 3, 200, 100, 7, 1), 0);
      EXPECT_EQ(image.bytes_per_row, c.row_bytes) << c.bits << " bits, width " << c.width;
      EXPECT_EQ(image.rows[2], image.pixels + 2 * c.row_bytes);
      EXPECT_EQ(image.x_dpi, 200);
      EXPECT_EQ(image.y_dpi, 100);
      EXPECT_EQ(image.reserved, 7u);
      free_image_record(&image);
    } else {
      EXPECT_EQ(image_row_size(c.bits, c.samples, c.width), c.row_bytes);
    }
  }
}

TEST_F(ImageRecordTest, CloneCopiesEveryRowAndFreeEmptiesTheRecord) {
  image_record source = make_pattern_image(24, 13, 9);
  image_record copy;
  init_image_record(&copy);
  ASSERT_EQ(clone_image(source, &copy), 0);
  EXPECT_NE(copy.pixels, source.pixels);
  EXPECT_EQ(pixel_bytes(copy), pixel_bytes(source));
  EXPECT_EQ(copy_image_pixels(source, &copy), 0);
  copy.reserved = 1;
  EXPECT_EQ(copy_image_pixels(source, &copy), -9);
  free_image_record(&copy);
  EXPECT_EQ(copy.pixels, nullptr);
  EXPECT_EQ(copy.rows, nullptr);
  free_image_record(&copy);
  free_image_record(nullptr);
  free_image_record(&source);
}

TEST_F(ImageRecordTest, ThresholdToBitonal) {
  image_record gray = make_filled_image(8, 2, 1, 0);
  gray.rows[0][0] = 99;
  gray.rows[0][1] = 100;
  image_record bitonal;
  ASSERT_EQ(threshold_to_bitonal(gray, &bitonal, 100), 0);
  EXPECT_EQ(bitonal.bits_per_pixel, 1);
  EXPECT_EQ(bitonal.rows[0][0] & 0xC0, 0x40);  // 99 black, 100 white
  free_image_record(&bitonal);
  image_record colour = make_filled_image(24, 1, 1, 100);
  ASSERT_EQ(threshold_to_bitonal(colour, &bitonal, 100), 0);
  EXPECT_EQ(bitonal.rows[0][0] & 0x80, 0x80);  // 1000 is not below 1000
  free_image_record(&bitonal);
  colour.rows[0][1] = 99;  // green weighs 7
  ASSERT_EQ(threshold_to_bitonal(colour, &bitonal, 100), 0);
  EXPECT_EQ(bitonal.rows[0][0] & 0x80, 0);
  free_image_record(&bitonal);
  free_image_record(&colour);
  free_image_record(&gray);
}

TEST_F(ImageRecordTest, ExpandBitonalToGrayAndInvert) {
  image_record bitonal = make_filled_image(1, 10, 2, 0);
  bitonal.rows[1][0] = 0xA0;
  image_record colour = make_filled_image(32, 10, 2, 7);
  ASSERT_EQ(expand_bitonal_to_gray(bitonal, &colour), 0);
  EXPECT_EQ(colour.rows[1][0], 255);
  EXPECT_EQ(colour.rows[1][2], 255);
  EXPECT_EQ(colour.rows[1][3], 7);  // a fourth byte is left alone
  EXPECT_EQ(colour.rows[1][4], 0);
  EXPECT_EQ(colour.rows[1][8], 255);
  colour.x_dpi = 1;
  EXPECT_EQ(expand_bitonal_to_gray(bitonal, &colour), -9);
  ASSERT_EQ(invert_image(bitonal, &bitonal), 0);
  EXPECT_EQ(bitonal.rows[1][0], 0x5F);
  EXPECT_EQ(bitonal.rows[0][3], 0xFF);  // padding too
  free_image_record(&colour);
  free_image_record(&bitonal);
}

TEST_F(ImageRecordTest, BitonalImageIsInvertedOnceWithoutTheFlag) {
  image_record image = make_pattern_image(1, 21, 5);
  const std::vector<uint8_t> original = pixel_bytes(image);
  ASSERT_EQ(put_image_attribute(3, kImageKey, &image), 0);
  image_record first;
  init_image_record(&first);
  ASSERT_EQ(get_image_attribute(3, kImageKey, &first), 0);
  const std::vector<uint8_t> once = pixel_bytes(first);
  for (size_t i = 0; i < once.size(); ++i) ASSERT_EQ(once[i], static_cast<uint8_t>(~original[i])) << i;
  image_record second;
  ASSERT_EQ(get_image_attribute(3, kImageKey, &second), 0);
  EXPECT_EQ(pixel_bytes(second), once);
  int32_t flag = 0;
  EXPECT_EQ(get_attribute_int(3, kInvertedBitonalKey, kAttributeValue, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(ImageRecordTest, BitonalImageWithTheFlagReadsBackAsStored) {
  image_record image = make_pattern_image(1, 21, 5);
  const std::vector<uint8_t> original = pixel_bytes(image);
  put_attribute_int(0, kInvertedBitonalKey, kAttributeValue, 1);  // a parent bag counts
  ASSERT_EQ(put_image_attribute(3, kImageKey, &image), 0);
  image_record back;
  ASSERT_EQ(get_image_attribute(3, kImageKey, &back), 0);
  EXPECT_EQ(pixel_bytes(back), original);
  // Another key is never inverted.
  image_record mask = make_pattern_image(1, 9, 2);
  const std::vector<uint8_t> mask_bytes = pixel_bytes(mask);
  clear_attribute_store();
  ASSERT_EQ(put_image_attribute(3, "Mask.Image", &mask), 0);
  ASSERT_EQ(get_image_attribute(3, "Mask", &back), 0);
  EXPECT_EQ(pixel_bytes(back), mask_bytes);
}

TEST_F(ImageRecordTest, PutTakesOverTheRecordAndGetReportsTheStoredFormat) {
  image_record image = make_pattern_image(24, 7, 3, 150);
  image.reserved = 5;
  const std::vector<uint8_t> original = pixel_bytes(image);
  ASSERT_EQ(put_image_attribute(1, "Picture.Image", &image), 0);
  image_record back;
  init_image_record(&back);
  ASSERT_EQ(get_image_attribute(3, "Picture", &back), 0);
  EXPECT_EQ(back.rows, image.rows);  // the record now refers to the stored copy
  EXPECT_EQ(back.bits_per_pixel, 24);
  EXPECT_EQ(back.samples_per_pixel, 3);
  EXPECT_EQ(back.reserved, 0u);
  EXPECT_EQ(back.x_dpi, 150);
  EXPECT_EQ(pixel_bytes(back), original);
  EXPECT_EQ(get_image_attribute(4, "Picture", &back), 2);
  EXPECT_EQ(get_image_attribute(7, "Picture", &back), -999);
}

// A record whose blocks are laid out as the store keeps images is kept as
// it is (no second page while a copy is made); any other layout is copied
// into the stored layout and its own blocks are freed. Either way the
// stored pixels are the record's.
TEST_F(ImageRecordTest, PutKeepsBlocksLaidOutAsStoredAndCopiesOthers) {
  enum class Layout { kAsStored, kRowsReversed, kWiderRows };
  struct Case {
    int32_t bits;
    Layout layout;
    bool kept;
  };
  const Case cases[] = {{8, Layout::kAsStored, true},      {1, Layout::kAsStored, true},
                        {24, Layout::kAsStored, true},     {8, Layout::kRowsReversed, false},
                        {8, Layout::kWiderRows, false},    {1, Layout::kWiderRows, false}};
  constexpr int32_t kWidth = 13, kHeight = 6, kExtraRowBytes = 8;
  for (const Case& c : cases) {
    clear_attribute_store();
    image_record pattern = make_pattern_image(c.bits, kWidth, kHeight);
    const std::vector<uint8_t> original = pixel_bytes(pattern);
    const int32_t stored_row = pattern.bytes_per_row;
    image_record image = pattern;
    if (c.layout == Layout::kRowsReversed) {
      // The same block, its rows listed bottom to top.
      for (int32_t y = 0; y < kHeight; ++y) image.rows[y] = pattern.pixels + (kHeight - 1 - y) * stored_row;
    } else if (c.layout == Layout::kWiderRows) {
      image_record wide;
      init_image_record(&wide);
      wide.width = kWidth;
      wide.height = kHeight;
      wide.bits_per_pixel = c.bits;
      wide.samples_per_pixel = pattern.samples_per_pixel;
      wide.x_dpi = wide.y_dpi = 300;
      wide.bytes_per_row = stored_row + kExtraRowBytes;
      ASSERT_EQ(alloc_image_pixels(&wide, 1), 0);
      for (int32_t y = 0; y < kHeight; ++y) std::memcpy(wide.rows[y], pattern.rows[y], stored_row);
      free_image_record(&pattern);
      image = wide;
    }
    const std::vector<uint8_t> given = pixel_bytes(image);
    const uint8_t* given_pixels = image.pixels;
    put_attribute_int(3, kInvertedBitonalKey, kAttributeValue, 1);
    ASSERT_EQ(put_image_attribute(3, kImageKey, &image), 0);
    image_record back;
    init_image_record(&back);
    ASSERT_EQ(get_image_attribute(3, kImageKey, &back), 0);
    EXPECT_EQ(back.pixels == given_pixels, c.kept) << c.bits << " " << static_cast<int>(c.layout);
    EXPECT_EQ(back.bytes_per_row, stored_row);
    EXPECT_EQ(pixel_bytes(back), given);
    if (c.layout != Layout::kRowsReversed) {
      EXPECT_EQ(given, original);
    }
  }
}

// A record read from the store whose rows are listed anew (here bottom to
// top) still points into the entry's pixels: put back under the same key it
// is copied before the entry's blocks go.
TEST_F(ImageRecordTest, PutOfAViewIntoTheEntrysOwnPixelsCopiesBeforeReleasing) {
  constexpr int32_t kWidth = 9, kHeight = 5;
  image_record pattern = make_pattern_image(8, kWidth, kHeight);
  ASSERT_EQ(put_image_attribute(3, kImageKey, &pattern), 0);
  image_record stored;
  init_image_record(&stored);
  ASSERT_EQ(get_image_attribute(3, kImageKey, &stored), 0);
  const std::vector<uint8_t> before = pixel_bytes(stored);
  std::vector<uint8_t*> reversed(kHeight);
  for (int32_t y = 0; y < kHeight; ++y) reversed[y] = stored.rows[kHeight - 1 - y];
  image_record view = stored;
  view.rows = reversed.data();
  ASSERT_EQ(put_image_attribute(3, kImageKey, &view), 0);
  image_record back;
  init_image_record(&back);
  ASSERT_EQ(get_image_attribute(3, kImageKey, &back), 0);
  const size_t row = kWidth;  // the bytes of a row's pixels, as pixel_bytes lists them
  for (int32_t y = 0; y < kHeight; ++y) {
    EXPECT_EQ(std::memcmp(back.rows[y], before.data() + (kHeight - 1 - y) * row, row), 0) << y;
  }
}

TEST_F(ImageRecordTest, PutUnderAnAncestorsKeyReplacesTheAncestorsImage) {
  image_record first = make_filled_image(8, 4, 4, 10);
  ASSERT_EQ(put_image_attribute(1, "Shared", &first), 0);
  image_record second = make_filled_image(8, 4, 4, 20);
  ASSERT_EQ(put_image_attribute(3, "Shared.Image", &second), 0);
  image_record back;
  ASSERT_EQ(get_image_attribute(1, "Shared", &back), 0);
  EXPECT_EQ(back.rows[0][0], 20);
}

// A record read from one entry and put under another key: the store copies
// it and both entries keep their own pixels (the first entry's blocks are
// not freed under it).
TEST_F(ImageRecordTest, PutOfARecordReadFromAnotherEntryKeepsThatEntry) {
  image_record image = make_filled_image(8, 16, 8, 42);
  ASSERT_EQ(put_image_attribute(3, kImageKey, &image), 0);
  image_record view;
  ASSERT_EQ(get_image_attribute(3, kImageKey, &view), 0);
  ASSERT_EQ(put_image_attribute(3, "Copy.Image", &view), 0);
  image_record original;
  ASSERT_EQ(get_image_attribute(3, kImageKey, &original), 0);
  image_record copy;
  ASSERT_EQ(get_image_attribute(3, "Copy", &copy), 0);
  EXPECT_NE(original.rows, copy.rows);
  EXPECT_EQ(view.rows, copy.rows);
  EXPECT_EQ(original.rows[7][15], 42);
  copy.rows[0][0] = 1;
  EXPECT_EQ(original.rows[0][0], 42);
}

TEST_F(ImageRecordTest, PutOfTheSameRecordAgainCopiesNothing) {
  image_record image = make_filled_image(8, 16, 8, 42);
  ASSERT_EQ(put_image_attribute(3, kImageKey, &image), 0);
  uint8_t** rows = image.rows;
  image.rows[0][0] = 43;  // changes through the record change the stored image
  ASSERT_EQ(put_image_attribute(3, kImageKey, &image), 0);
  EXPECT_EQ(image.rows, rows);
  image_record back;
  ASSERT_EQ(get_image_attribute(3, kImageKey, &back), 0);
  EXPECT_EQ(back.rows[0][0], 43);
}

TEST_F(ImageRecordTest, StoredFormatsThatCannotBeReadBack) {
  image_record odd = make_filled_image(8, 16, 2, 1);
  odd.bits_per_pixel = 4;  // four bits a sample are kept but cannot be read
  ASSERT_EQ(put_image_attribute(3, "Odd", &odd), 0);
  image_record back{};
  EXPECT_EQ(get_image_attribute(3, "Odd", &back), -24);
  EXPECT_EQ(back.rows, nullptr);
  image_record two_samples = make_filled_image(8, 16, 2, 1);
  two_samples.samples_per_pixel = 2;
  EXPECT_EQ(put_image_attribute(3, "Two", &two_samples), -9);
  free_image_record(&two_samples);
  EXPECT_EQ(put_image_attribute(9, "Nine", &odd), -999);
}

TEST_F(ImageRecordTest, EmptyRecordStoresNothing) {
  image_record empty{};
  EXPECT_EQ(put_image_attribute(3, kImageKey, &empty), 0);
  EXPECT_EQ(put_image_attribute(3, kImageKey, nullptr), 0);
  image_record back{};
  EXPECT_EQ(get_image_attribute(3, kImageKey, &back), 2);
}

// A take hands the stored blocks over (for a record the store kept as it
// was, the very block that was put) with the pixels a get would show, and
// the store forgets the image, so that neither a later get nor the
// store's own freeing reaches the blocks now the caller's.
TEST_F(ImageRecordTest, TakeHandsTheStoredBlocksOverAndTheStoreForgetsThem) {
  struct Case {
    int32_t bits;
    int32_t put_bag;
    const char* put_key;
    const char* take_key;
    bool inverted;  // a bitonal "Image" without the flag reads inverted
  };
  const Case cases[] = {{8, 3, kImageKey, kImageKey, false},
                        {24, 3, kImageKey, kImageKey, false},
                        {1, 3, kImageKey, kImageKey, true},
                        {1, 3, "Mask.Image", "Mask", false},
                        {8, 1, "Shared", "Shared", false}};  // found in the parent bag
  for (const Case& c : cases) {
    clear_attribute_store();
    image_record image = make_pattern_image(c.bits, 13, 5);
    const std::vector<uint8_t> original = pixel_bytes(image);
    const uint8_t* given_pixels = image.pixels;
    ASSERT_EQ(put_image_attribute(c.put_bag, c.put_key, &image), 0);
    image_record taken;
    init_image_record(&taken);
    ASSERT_EQ(take_image_attribute(3, c.take_key, &taken), kAttributeFound) << c.bits << " " << c.put_key;
    EXPECT_EQ(taken.pixels, given_pixels) << c.bits << " " << c.put_key;
    EXPECT_EQ(taken.rows[1], taken.pixels + taken.bytes_per_row);
    EXPECT_EQ(taken.bits_per_pixel, c.bits);
    std::vector<uint8_t> expected = original;
    if (c.inverted) {
      for (uint8_t& byte : expected) byte = static_cast<uint8_t>(~byte);
    }
    EXPECT_EQ(pixel_bytes(taken), expected) << c.bits << " " << c.put_key;
    image_record again;
    init_image_record(&again);
    EXPECT_EQ(get_image_attribute(3, c.take_key, &again), kAttributeNotFound);
    EXPECT_EQ(take_image_attribute(3, c.take_key, &again), kAttributeNotFound);
    EXPECT_EQ(again.rows, nullptr);
    // The store frees what it holds; the taken blocks are the caller's.
    free_attribute_store();
    EXPECT_EQ(pixel_bytes(taken), expected);
    free_image_record(&taken);
  }
}

// A take of a key that is not there, or from no bag, leaves the record as
// it was.
TEST_F(ImageRecordTest, TakeOfAMissingImageLeavesTheRecord) {
  image_record record;
  init_image_record(&record);
  record.width = 77;
  EXPECT_EQ(take_image_attribute(3, kImageKey, &record), kAttributeNotFound);
  EXPECT_EQ(take_image_attribute(9, kImageKey, &record), kNoSuchBag);
  EXPECT_EQ(record.width, 77);
  EXPECT_EQ(record.rows, nullptr);
}

}  // namespace

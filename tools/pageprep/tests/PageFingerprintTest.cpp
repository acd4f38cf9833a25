// The fingerprint that tells an unchanged result: equal for the same
// pixels whatever the rows' padding and blocks, different for any one bit
// changed, for rows in another order and for another format.
#include "PageFingerprint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "pageprep/PageImages.h"

namespace {

using pageprep_tool::free_record;
using pageprep_tool::new_record;
using pageprep_tool::PageFingerprint;

// An owned page with distinct bytes; extra_row_bytes widens the rows
// beyond the padded size (another stride, the same pixels).
struct Page {
  Page(int32_t bits, int32_t width, int32_t height, int32_t extra_row_bytes = 0) {
    const int32_t samples = bits == 24 ? 3 : 1;
    EXPECT_TRUE(new_record(width, height, bits, samples, &record));
    if (extra_row_bytes > 0) {
      // The same page laid out with wider rows, padding filled with junk.
      const int32_t stride = record.bytes_per_row + extra_row_bytes;
      std::free(record.pixels);
      record.pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(height), static_cast<size_t>(stride)));
      for (int32_t y = 0; y < height; ++y) record.rows[y] = record.pixels + static_cast<size_t>(y) * stride;
      record.bytes_per_row = stride;
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t i = 0; i < stride; ++i) record.rows[y][i] = 0xA5;
      }
    }
    for (int32_t y = 0; y < height; ++y) {
      for (int64_t i = 0; i < data_bytes(); ++i) record.rows[y][i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
    }
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page() { free_record(&record); }

  int64_t data_bytes() const {
    return record.bits_per_pixel == 1 ? (int64_t{record.width} + 7) / 8
                                      : int64_t{record.width} * (record.bits_per_pixel / 8);
  }
  PageFingerprint fingerprint() const { return PageFingerprint::of(record); }

  image_record record{};
};

struct Format {
  int32_t bits, width, height;
};

// Rows (the hash reads 7-byte words, eight at a time) shorter than eight
// words, of exactly eight or sixteen, of eight and a part, of whole words
// and with a shorter last word, for each depth.
constexpr Format kFormats[] = {{8, 14, 5},  {8, 13, 5},  {8, 56, 3}, {8, 57, 3}, {8, 112, 2},
                               {1, 21, 4},  {1, 500, 3}, {24, 5, 4}, {24, 21, 3}, {24, 40, 2}};

TEST(PageFingerprint, SamePixelsInOtherBlocksAndStridesAreEqual) {
  for (const Format& f : kFormats) {
    Page a(f.bits, f.width, f.height), b(f.bits, f.width, f.height), wide(f.bits, f.width, f.height, 12);
    EXPECT_TRUE(a.fingerprint() == a.fingerprint()) << f.bits << " " << f.width;
    EXPECT_TRUE(a.fingerprint() == b.fingerprint()) << f.bits << " " << f.width;
    EXPECT_TRUE(a.fingerprint() == wide.fingerprint()) << f.bits << " " << f.width;
    EXPECT_TRUE(a.fingerprint().matches(wide.record)) << f.bits << " " << f.width;
  }
}

TEST(PageFingerprint, EveryBitOfThePixelsCounts) {
  for (const Format& f : kFormats) {
    Page page(f.bits, f.width, f.height);
    const PageFingerprint original = page.fingerprint();
    for (int32_t y = 0; y < f.height; ++y) {
      for (int64_t i = 0; i < page.data_bytes(); ++i) {
        for (const uint8_t bit : {0x01, 0x80}) {
          page.record.rows[y][i] ^= bit;
          EXPECT_FALSE(page.fingerprint() == original) << f.bits << " bits, row " << y << ", byte " << i;
          page.record.rows[y][i] ^= bit;
        }
      }
    }
    EXPECT_TRUE(page.fingerprint() == original);
  }
}

TEST(PageFingerprint, RowsInAnotherOrderDiffer) {
  Page page(8, 13, 5);
  const PageFingerprint original = page.fingerprint();
  std::swap(page.record.rows[1], page.record.rows[3]);
  EXPECT_FALSE(page.fingerprint() == original);
  std::swap(page.record.rows[1], page.record.rows[3]);
  EXPECT_TRUE(page.fingerprint() == original);
}

// The same pixel bytes read as another format are another page.
TEST(PageFingerprint, AnotherFormatDiffers) {
  Page page(8, 16, 4);
  const PageFingerprint original = page.fingerprint();
  struct Change {
    const char* name;
    void (*apply)(image_record&);
  };
  const Change changes[] = {{"x dpi", [](image_record& r) { r.x_dpi = 150; }},
                            {"y dpi", [](image_record& r) { r.y_dpi = 150; }},
                            {"height", [](image_record& r) { r.height = 3; }},
                            {"width", [](image_record& r) { r.width = 12; }},
                            {"bitonal", [](image_record& r) { r.bits_per_pixel = 1; }}};
  for (const Change& change : changes) {
    image_record other = page.record;
    change.apply(other);
    EXPECT_FALSE(PageFingerprint::of(other) == original) << change.name;
    EXPECT_FALSE(original.matches(other)) << change.name;
  }
  EXPECT_TRUE(original.matches(page.record));
}

TEST(PageFingerprint, NoPixelsEqualsNothing) {
  image_record empty{};
  empty.width = 16;
  empty.height = 4;
  empty.bits_per_pixel = 8;
  empty.samples_per_pixel = 1;
  EXPECT_FALSE(PageFingerprint::of(empty) == PageFingerprint::of(empty));
  EXPECT_FALSE(PageFingerprint{} == PageFingerprint{});
  Page page(8, 16, 4);
  EXPECT_FALSE(PageFingerprint{}.matches(page.record));
}

}  // namespace

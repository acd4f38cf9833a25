// Bit-run copies and the image paste, against bit-by-bit expectations.
#include <gtest/gtest.h>

#include <vector>

#include "TestImages.h"
#include "pageprep/BitRunCopy.h"

namespace {

using namespace pageprep::testing;

// Checks bit-run copies and image pastes by working out each destination bit separately and
// comparing the whole destination, so a stray write outside the run or rectangle fails too. Bits
// count from the most significant bit of the first byte, in this helper and in the offsets given
// to copy_bit_run. Refused calls are expected to answer -9.
bool bit(const uint8_t* bytes, int32_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

TEST(BitRunCopy, EveryValidOffsetCountAndShift) {
  const uint8_t source[5] = {0xA7, 0x3C, 0xE1, 0x5B, 0x96};
  for (int32_t offset = 0; offset < 16; ++offset)
    for (int32_t shift = 0; shift <= 7 && shift <= offset; ++shift) {
      // An unshifted copy is accepted only for offsets within the first byte; the next test
      // expects a refusal at offset 8.
      if (shift == 0 && offset > 7) continue;
      for (int32_t count = 1; offset + count <= 24; ++count) {
        uint8_t dest[5] = {0x0F, 0xF0, 0x33, 0xCC, 0x55};
        const uint8_t before[5] = {0x0F, 0xF0, 0x33, 0xCC, 0x55};
        ASSERT_EQ(0, copy_bit_run(source, dest, offset, count, shift));
        for (int32_t i = 0; i < 40; ++i) {
          // Destination bit i comes from source bit i + shift; the other bits of all five bytes
          // must keep their old values.
          const int32_t from = i + shift;
          const bool in_run = from >= offset && from < offset + count;
          ASSERT_EQ(in_run ? bit(source, from) : bit(before, i), bit(dest, i))
              << "offset " << offset << " shift " << shift << " count " << count << " bit " << i;
        }
      }
    }
}

TEST(BitRunCopy, WorkedCasesAndRefusals) {
  // 0x5B is 01011011; moved up by one, it takes in the top bit of 0x96 and becomes 10110111.
  EXPECT_EQ(0xB7, shift_byte_pair(0x5B, 0x96, 1));
  uint8_t dest[2] = {0xFF, 0xFF};
  const uint8_t source[3] = {0x00, 0x05, 0x00};  // bits 12..15 = 0101
  // Source bits 12..15 move down by 7 to destination bits 5..8, so the run crosses a byte border.
  ASSERT_EQ(0, copy_bit_run(source, dest, 12, 4, 7));
  EXPECT_EQ(0xFA, dest[0]);  // bits 5..7 <- 010
  EXPECT_EQ(0xFF, dest[1]);  // bit 8 <- 1
  // The refusals in turn: offset 8 without a shift, an offset of 16, an empty run, and a shift
  // greater than the offset.
  EXPECT_EQ(-9, copy_bit_run(source, dest, 8, 4, 0));
  EXPECT_EQ(-9, copy_bit_run(source, dest, 16, 4, 1));
  EXPECT_EQ(-9, copy_bit_run(source, dest, 3, 0, 1));
  EXPECT_EQ(-9, copy_bit_run(source, dest, 3, 4, 4));
}

TEST(BitRunCopy, RunEndingInsideAByteReadsNoFurther) {
  // The run's last bit is the last bit of the buffer: a copy that read the
  // byte after the run would leave this heap block (seen by the sanitizer).
  std::vector<uint8_t>* heap = new std::vector<uint8_t>{0xFF};
  uint8_t dest[2] = {0, 0};
  ASSERT_EQ(0, copy_bit_run(heap->data(), dest, 3, 5, 2));
  EXPECT_EQ(0x7C, dest[0]);  // bits 1..5
  delete heap;
}

TEST(PasteImage, BitonalAtEveryColumnKeepsTheRest) {
  for (int32_t width : {1, 7, 8, 9, 13, 24}) {
    for (int32_t x = 0; x < 20; ++x) {
      TestImage source(1, 1, width, 3, 0, 0);
      source.fill_random(static_cast<uint32_t>(width * 31 + x), 50);
      // Filling two canvases from the same seed gives an untouched twin to compare the
      // surroundings with.
      TestImage canvas(1, 1, 48, 5, 0, 0);
      canvas.fill_random(99, 50);
      TestImage before(1, 1, 48, 5, 0, 0);
      before.fill_random(99, 50);
      ASSERT_EQ(0, paste_image(source.record(), &canvas.record(), x, 1));
      for (int32_t yy = 0; yy < 5; ++yy)
        for (int32_t xx = 0; xx < 48; ++xx) {
          // The source is three rows high and pasted at y = 1, so rows 0 and 4 must not change.
          const bool inside = yy >= 1 && yy < 4 && xx >= x && xx < x + width;
          ASSERT_EQ(inside ? white_at(source.record(), xx - x, yy - 1) : white_at(before.record(), xx, yy),
                    white_at(canvas.record(), xx, yy));
        }
    }
  }
}

TEST(PasteImage, RefusesMismatchesAndPastesGrayAndColour) {
  TestImage source(8, 1, 3, 2, 0, 0, 300, 300);
  source.fill_random(1);
  TestImage canvas(8, 1, 10, 10, 0, 0, 300, 300);
  // 7 + 3 and 8 + 2 both reach 10, so the source just touches the right and bottom edges; one
  // column further is refused below.
  ASSERT_EQ(0, paste_image(source.record(), &canvas.record(), 7, 8));
  EXPECT_EQ(sample_at(source.record(), 2, 1), sample_at(canvas.record(), 9, 9));
  EXPECT_EQ(-9, paste_image(source.record(), &canvas.record(), 8, 0));
  EXPECT_EQ(-9, paste_image(source.record(), &canvas.record(), -1, 0));
  // Only the resolution differs here, 301 against 300, and that alone is enough for a refusal.
  TestImage other_dpi(8, 1, 10, 10, 0, 0, 301, 300);
  EXPECT_EQ(-9, paste_image(source.record(), &other_dpi.record(), 0, 0));
  TestImage rgb(24, 3, 2, 2, 0, 0);
  rgb.fill_random(5);
  TestImage rgb_canvas(24, 3, 5, 5, 0, 0);
  ASSERT_EQ(0, paste_image(rgb.record(), &rgb_canvas.record(), 3, 3));
  EXPECT_EQ(sample_at(rgb.record(), 1, 1, 2), sample_at(rgb_canvas.record(), 4, 4, 2));
}

}  // namespace

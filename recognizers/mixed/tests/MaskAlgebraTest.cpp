// The split algebra on fixtures of a few pixels: 1-bit rows with both mask
// polarities of ink, 8- and 24-bit pixels, and rows whose width is not a
// whole number of bytes.
#include "MaskAlgebra.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Tarn::mixed;

TEST(MaskAlgebra, BitonalRowsCombineByteByByte) {
  // Two rows of two bytes (a stride of 3 leaves a byte between the rows
  // that no function may touch).
  const std::vector<uint8_t> lineFree = {0x0F, 0xF0, 0xAA, 0x00, 0xFF, 0xAA};  // cleared bits are ink
  const std::vector<uint8_t> mask = {0xFF, 0x3C, 0xAA, 0xF0, 0x0F, 0xAA};      // cleared bits are hand print
  std::vector<uint8_t> out(6, 0x55);
  InkOutsideMask({out.data(), 3}, {lineFree.data(), 3}, {mask.data(), 3}, 2, 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xF0, 0x0C, 0x55, 0xF0, 0x00, 0x55}));

  const std::vector<uint8_t> binarized = {0xF0, 0x0F, 0x00, 0xFF, 0xFF, 0x00};  // set bits are ink
  AndWithMask({out.data(), 3}, {binarized.data(), 3}, {mask.data(), 3}, 2, 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xF0, 0x0C, 0x55, 0xF0, 0x0F, 0x55}));

  std::vector<uint8_t> second = {0xFF, 0x0F, 0x11, 0xF0, 0xFF, 0x11};
  const std::vector<uint8_t> first = {0x7F, 0xFF, 0x00, 0xFF, 0xFE, 0x00};
  AndRows({second.data(), 3}, {first.data(), 3}, 2, 2);
  EXPECT_EQ(second, (std::vector<uint8_t>{0x7F, 0x0F, 0x11, 0xF0, 0xFE, 0x11}));
}

// Page-sized runs go through the wide steps, the narrow ones and the tail:
// rows back to back (one run) and rows with a gap between them, of widths
// around the step sizes, each byte as the byte-wise rule has it.
TEST(MaskAlgebra, LongRowsCombineLikeTheByteRule) {
  for (const size_t bytes : {1, 15, 63, 64, 65, 100, 310})
    for (const size_t gap : {0, 5}) {
      const size_t rows = 7, stride = bytes + gap;
      std::vector<uint8_t> a(stride * rows), b(stride * rows);
      uint32_t seed = uint32_t(bytes * 31 + gap);
      for (size_t i = 0; i < a.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        a[i] = uint8_t(seed >> 24);
        b[i] = uint8_t(seed >> 16);
      }
      std::vector<uint8_t> ink(stride * rows, 0x5A), both(stride * rows, 0x5A), anded = b;
      InkOutsideMask({ink.data(), stride}, {a.data(), stride}, {b.data(), stride}, bytes, rows);
      AndWithMask({both.data(), stride}, {a.data(), stride}, {b.data(), stride}, bytes, rows);
      AndRows({anded.data(), stride}, {a.data(), stride}, bytes, rows);
      for (size_t i = 0; i < a.size(); ++i) {
        const bool inRow = i % stride < bytes;
        ASSERT_EQ(ink[i], inRow ? uint8_t(~a[i] & b[i]) : 0x5A) << bytes << " " << gap << " " << i;
        ASSERT_EQ(both[i], inRow ? uint8_t(a[i] & b[i]) : 0x5A) << bytes << " " << gap << " " << i;
        ASSERT_EQ(anded[i], inRow ? uint8_t(a[i] & b[i]) : b[i]) << bytes << " " << gap << " " << i;
      }
    }
}

// A row of `width` pixels of `samples` bytes, pixel i having value 10 + i
// in every sample.
std::vector<uint8_t> Pixels(size_t width, size_t samples) {
  std::vector<uint8_t> row(width * samples);
  for (size_t i = 0; i < width; ++i)
    for (size_t s = 0; s < samples; ++s) row[i * samples + s] = uint8_t(10 + i);
  return row;
}

uint8_t At(const std::vector<uint8_t>& row, size_t x, size_t samples) { return row[x * samples]; }

TEST(MaskAlgebra, GreyAndColourPixelsKeepInkOutsideHandPrintAndHandPrintAlone) {
  const size_t width = 11;  // one whole mask byte and three pixels of the next
  for (size_t samples : {size_t(1), size_t(3)}) {
    const std::vector<uint8_t> page = Pixels(width, samples);
    // Pixels 0-3 and 8-9 are hand print (cleared mask bits).
    const std::vector<uint8_t> mask = {0x0F, 0x3F};
    // Line-free ink: every pixel but 5 and 10.
    const std::vector<uint8_t> lineFree = {0x04, 0x20};
    std::vector<uint8_t> out(width * samples, 0);
    const ConstPlane lf{lineFree.data(), 2};
    KeepInkOutsideMask({out.data(), out.size()}, {page.data(), page.size()}, &lf, {mask.data(), 2}, samples,
                       width, 1);
    for (size_t x = 0; x < width; ++x) {
      const bool hand = x <= 3 || x == 8 || x == 9;
      const bool ink = x != 5 && x != 10;
      for (size_t s = 0; s < samples; ++s)
        EXPECT_EQ(out[x * samples + s], (!hand && ink) ? uint8_t(10 + x) : 255) << x << " " << samples;
    }
    // Without a line-free image (lines stay in): only the mask decides.
    KeepInkOutsideMask({out.data(), out.size()}, {page.data(), page.size()}, nullptr, {mask.data(), 2}, samples,
                       width, 1);
    for (size_t x = 0; x < width; ++x) {
      const bool hand = x <= 3 || x == 8 || x == 9;
      EXPECT_EQ(At(out, x, samples), hand ? 255 : uint8_t(10 + x)) << x;
    }
    KeepMaskedPixels({out.data(), out.size()}, {page.data(), page.size()}, {mask.data(), 2}, samples, width, 1);
    for (size_t x = 0; x < width; ++x) {
      const bool hand = x <= 3 || x == 8 || x == 9;
      EXPECT_EQ(At(out, x, samples), hand ? uint8_t(10 + x) : 255) << x;
    }
  }
}

}  // namespace

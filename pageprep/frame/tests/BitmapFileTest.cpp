// Bitmap files read back by a small reader written from the BMP format
// (file header, BITMAPINFOHEADER, palette, bottom-up rows padded to 4).
#include "pageprep/BitmapFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestImages.h"
#include "pageprep/ImageRecord.h"

namespace {

// BMP numbers are stored low byte first. Each char goes through uint8_t because a signed char of
// 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bytes.
uint32_t u32(const std::string& f, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(f[at])) | static_cast<uint32_t>(static_cast<uint8_t>(f[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(f[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(f[at + 3])) << 24;
}
uint16_t u16(const std::string& f, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8);
}

struct DecodedBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int bits = 0;
  uint32_t x_ppm = 0;
  uint32_t y_ppm = 0;
  // Every pixel as blue, green, red through the palette, top row first.
  std::vector<uint8_t> bgr;
};

// Reads an uncompressed 1-, 8- or 24-bit bitmap file, checking that every
// size field agrees with the data.
DecodedBitmap decode(const std::string& f) {
  DecodedBitmap d;
  // The checks here are EXPECT and not ASSERT because a fatal assertion needs a function that
  // returns void. A failure is recorded and decoding goes on.
  EXPECT_GE(f.size(), 54u);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(u32(f, 2), f.size());
  const uint32_t offset = u32(f, 10);
  EXPECT_EQ(u32(f, 14), 40u);
  d.width = static_cast<int32_t>(u32(f, 18));
  d.height = static_cast<int32_t>(u32(f, 22));
  EXPECT_EQ(u16(f, 26), 1);
  d.bits = u16(f, 28);
  EXPECT_EQ(u32(f, 30), 0u);
  // Rows are rounded up to whole 32-bit words. Width 10 at 1 bit gives (10 + 31) / 32 = 1 word, so
  // 4 bytes; width 7 at 24 bits gives (168 + 31) / 32 = 6 words, so 24 bytes for 21 bytes of
  // pixels.
  const uint32_t stride = ((static_cast<uint32_t>(d.width) * d.bits + 31) / 32) * 4;
  EXPECT_EQ(u32(f, 34), stride * static_cast<uint32_t>(d.height));
  EXPECT_EQ(offset + stride * static_cast<uint32_t>(d.height), f.size());
  d.x_ppm = u32(f, 38);
  d.y_ppm = u32(f, 42);
  // The palette follows the 14-byte file header and the 40-byte info header.
  const size_t palette = 54;
  for (int32_t y = 0; y < d.height; ++y) {
    // The file holds the bottom row first, so y = 0, the top row, is read from the last stride.
    const size_t row = offset + static_cast<size_t>(d.height - 1 - y) * stride;
    for (int32_t x = 0; x < d.width; ++x) {
      if (d.bits == 24) {
        for (int c = 0; c < 3; ++c) d.bgr.push_back(static_cast<uint8_t>(f[row + 3 * x + c]));
        continue;
      }
      // In 1-bit rows the leftmost pixel is the highest bit: x = 10 lies in byte 1 and is shifted
      // down by 7 - 2 = 5.
      const uint8_t index = d.bits == 8 ? static_cast<uint8_t>(f[row + x])
                                        : static_cast<uint8_t>((static_cast<uint8_t>(f[row + x / 8]) >> (7 - x % 8)) & 1);
      // A palette entry takes 4 bytes, of which the fourth is unused, so the colours of index 3
      // start at byte 54 + 12.
      for (int c = 0; c < 3; ++c) d.bgr.push_back(static_cast<uint8_t>(f[palette + 4 * index + c]));
    }
    // Padding starts after the last byte that holds a pixel. For width 10 at 1 bit these are bytes
    // 2 and 3; the 6 spare bits in byte 1 are not checked.
    for (uint32_t pad = static_cast<uint32_t>((d.width * d.bits + 7) / 8); pad < stride; ++pad) {
      EXPECT_EQ(f[row + pad], '\0') << "padding of row " << y;
    }
  }
  return d;
}

// The expected blue, green, red of every pixel of an image.
std::vector<uint8_t> expected_bgr(const image_record& image) {
  std::vector<uint8_t> bgr;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* row = image.rows[y];
      if (image.bits_per_pixel == 1) {
        // A set bit is expected as white and a clear one as black, so a palette with its two
        // entries swapped would fail.
        const uint8_t v = ((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
        bgr.insert(bgr.end(), {v, v, v});
      } else if (image.bits_per_pixel == 8) {
        bgr.insert(bgr.end(), {row[x], row[x], row[x]});
      } else {
        // The step is samples_per_pixel but 3 bytes are taken, so the fourth sample of a 32-bit
        // pixel is left out, in line with the 24-bit file it is written to.
        const uint8_t* p = row + x * image.samples_per_pixel;
        bgr.insert(bgr.end(), {p[0], p[1], p[2]});
      }
    }
  }
  return bgr;
}

// The parameters are the bit depth and the width; their 4 x 5 values give 20 runs.
class BitmapFileTest : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {};

TEST_P(BitmapFileTest, WrittenFileReadsBackAsTheImage) {
  const auto [bits, width] = GetParam();
  image_record image = make_pattern_image(bits, width, 5, 300);
  const std::string folder = fresh_folder("Bitmap_" + std::to_string(bits) + "_" + std::to_string(width));
  const std::string path = folder + "/image.bmp";
  ASSERT_EQ(write_bmp_file(path.c_str(), image), 0);
  const std::string file = read_file(path);
  // Writing and encoding must agree byte for byte, so the other tests can use encode_bmp as the
  // measure of a written file.
  EXPECT_EQ(file, encode_bmp(image));
  const DecodedBitmap d = decode(file);
  EXPECT_EQ(d.width, width);
  EXPECT_EQ(d.height, 5);
  EXPECT_EQ(d.bits, bits == 32 ? 24 : bits);
  EXPECT_EQ(d.x_ppm, 11811u);  // 300 x 39.37 + 0.5
  EXPECT_EQ(d.bgr, expected_bgr(image));
  // 54 + 2 x 4 = 62 and 54 + 256 x 4 = 1078. Colour files are expected to carry the 256-entry
  // palette too, although their pixels do not index it.
  EXPECT_EQ(u32(file, 10), bits == 1 ? 62u : 1078u);
  EXPECT_EQ(u32(file, 50), bits == 1 ? 2u : 256u);
  free_image_record(&image);
}

// The widths cover a single pixel, rows that end inside a byte, and 33, where a 1-bit row needs a
// second 32-bit word.
INSTANTIATE_TEST_SUITE_P(Depths, BitmapFileTest,
                         ::testing::Combine(::testing::Values(1, 8, 24, 32), ::testing::Values(1, 7, 10, 13, 33)));

TEST(BitmapFile, OneBitWidthTenHasFourRowBytes) {
  image_record image = make_filled_image(1, 10, 6, 0xFF);
  const std::string file = encode_bmp(image);
  EXPECT_EQ(file.size(), 6u * 4 + 62);
  free_image_record(&image);
}

TEST(BitmapFile, UnwritableFileAndUnreadableImage) {
  image_record image = make_filled_image(8, 4, 4, 1);
  EXPECT_EQ(write_bmp_file("/nonexistent-folder/x/y.bmp", image), -2);
  // The copy borrows the rows of the first record, so just that one is freed at the end.
  image_record broken = image;
  broken.bits_per_pixel = 16;
  // -9 stands for an image that cannot be encoded and -2, above, for a file that cannot be opened.
  EXPECT_EQ(write_bmp_file("/tmp/never.bmp", broken), -9);
  broken = image;
  broken.rows = nullptr;
  EXPECT_EQ(write_bmp_file("/tmp/never.bmp", broken), -9);
  free_image_record(&image);
}

// A file named by a setting is written only when it is a regular file: a
// pipe (with a reader waiting on it, or none) is refused at once and gets
// no byte; a longer file that was there is replaced whole.
TEST(BitmapFile, OnlyRegularFilesAreWritten) {
  image_record image = make_filled_image(8, 4, 4, 1);
  const std::string folder = fresh_folder("BitmapPipe");
  const std::string pipe = folder + "/pipe.bmp";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Nobody reads the pipe yet, and a plain blocking open for writing would wait here for a reader.
  EXPECT_EQ(write_bmp_file(pipe.c_str(), image), -2);
  // O_NONBLOCK lets this open succeed without a writer and keeps the read below from waiting.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write_bmp_file(pipe.c_str(), image), -2);
  char byte = 0;
  // 0 means that no writer is there and -1 that nothing could be read. A positive count would mean
  // that part of the bitmap reached the pipe.
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
  const std::string file = folder + "/image.bmp";
  // The new bitmap has 1078 + 4 x 4 = 1094 bytes, so if the old file were overwritten without
  // being emptied, about 3000 of these characters would remain behind it.
  write_file(file, std::string(4096, 'x'));
  ASSERT_EQ(write_bmp_file(file.c_str(), image), 0);
  EXPECT_EQ(read_file(file), encode_bmp(image));
  free_image_record(&image);
}

}  // namespace

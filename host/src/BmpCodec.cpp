// BMP reading: uncompressed Windows bitmaps (BITMAPINFOHEADER and later
// headers) of 1, 8, 24 and 32 bits per pixel, bottom-up or top-down.
//
// A 1-bit bitmap whose two palette entries are black and white stays
// bitonal (set bit black); other palettes become gray when all their
// entries are gray, RGB otherwise. Resolutions come from the pixels-per-metre
// fields. Every offset and size is checked against the file before use.
#include <cstring>

#include "internal/Raster.h"

namespace Tarn::detail {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitfields = 3;
constexpr double kInchesPerMetre = 0.0254;

// The top byte is widened to unsigned before its shift, because a byte of 0x80 or more moved up by
// 24 would run into the sign bit of an int.
uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct Rgb {
  unsigned char r, g, b;
};

}  // namespace

void DecodeBmp(const unsigned char* bytes, size_t size, Raster& out) {
  auto bad = [] { ThrowImageError(Image::kErrorFile, L"truncated or damaged BMP file"); };
  // At least 54 bytes must be present, which covers the fixed-position header reads below and
  // keeps size - kFileHeaderSize from wrapping.
  if (size < kFileHeaderSize + kMinInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') bad();
  uint32_t pixelOffset = U32(bytes + 10);
  const unsigned char* info = bytes + kFileHeaderSize;
  uint32_t infoSize = U32(info);
  if (infoSize < kMinInfoHeaderSize || infoSize > size - kFileHeaderSize) bad();
  int32_t width = int32_t(U32(info + 4));
  int32_t height = int32_t(U32(info + 8));
  uint16_t bits = U16(info + 14);
  uint32_t compression = U32(info + 16);
  uint32_t colours = U32(info + 32);
  bool topDown = height < 0;
  if (width <= 0 || height == 0 || height == INT32_MIN) bad();
  // The negation is done in 64 bits; a height of -600 gives 600 rows, stored top row first.
  uint32_t rows = uint32_t(topDown ? -int64_t(height) : height);
  if (compression != kCompressionNone && !(compression == kCompressionBitfields && bits == 32))
    ThrowImageError(Image::kErrorUnsupported, L"compressed BMP files are not supported");
  if (bits != 1 && bits != 8 && bits != 24 && bits != 32)
    ThrowImageError(Image::kErrorUnsupported, L"unsupported BMP depth");

  Rgb palette[256] = {};
  uint32_t paletteSize = 0;
  if (bits <= 8) {
    // A count of 0, or one too large for the depth, means the full table: 8 bits with colours 0
    // gives 256 entries. The cap also keeps the loop inside palette.
    paletteSize = colours == 0 || colours > (1u << bits) ? (1u << bits) : colours;
    size_t paletteStart = kFileHeaderSize + infoSize;
    if (paletteStart + size_t(paletteSize) * 4 > size) bad();
    for (uint32_t i = 0; i < paletteSize; ++i) {
      const unsigned char* e = bytes + paletteStart + size_t(i) * 4;
      // Entries are stored blue, green, red and a fourth byte that is skipped.
      palette[i] = {e[2], e[1], e[0]};
    }
  }
  // Rows are padded to whole 4-byte groups. Width 10 at 24 bits is 240 bits, (240 + 31) / 32 = 8
  // groups, so 32 bytes.
  uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  // The product is formed in 64 bits, where the largest width and height still fit, and the first
  // test keeps the subtraction from wrapping.
  if (pixelOffset > size || stride * rows > size - pixelOffset) bad();

  bool grayPalette = true;
  for (uint32_t i = 0; i < paletteSize; ++i)
    if (palette[i].r != palette[i].g || palette[i].g != palette[i].b) grayPalette = false;
  bool bilevel = bits == 1 && grayPalette &&
                 ((palette[0].r == 0 && palette[1].r == 255) || (palette[0].r == 255 && palette[1].r == 0));
  // The depth test is needed because grayPalette stays true when there is no palette at all, as
  // with 24 and 32 bits.
  bool gray = bits <= 8 && grayPalette && !bilevel;
  if (bilevel) {
    AllocateRaster(out, uint32_t(width), rows, 1, 1, PI_MinIsWhite, 0);
  } else {
    AllocateRaster(out, uint32_t(width), rows, 8, gray ? 1 : 3, gray ? PI_MinIsBlack : PI_RGB, 0);
  }
  out.format = IFF_BMP;
  // For example 11811 pixels per metre * 0.0254 gives about 300 per inch.
  out.xResolution = float(U32(info + 24) * kInchesPerMetre);
  out.yResolution = float(U32(info + 28) * kInchesPerMetre);

  for (uint32_t y = 0; y < rows; ++y) {
    // Target rows run from the top down. In a bottom-up file of 3 rows, y = 0 reads stored row 2.
    const unsigned char* source = bytes + pixelOffset + stride * (topDown ? y : rows - 1 - y);
    unsigned char* target = out.pixels.get() + size_t(y) * out.byteWidth;
    if (bilevel) {
      // Palette entry 0 black: a set source bit is white, so invert.
      bool invert = palette[0].r == 0;
      for (uint32_t i = 0; i < out.byteWidth; ++i) target[i] = invert ? ~source[i] : source[i];
      uint32_t tail = uint32_t(width) % 8;
      // Clears the unused low bits of the last byte, which the inversion may have set to black.
      // Width 10 leaves a tail of 2 and the mask 0xC0.
      if (tail) target[out.byteWidth - 1] &= static_cast<unsigned char>(0xFF << (8 - tail));
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      Rgb c;
      if (bits == 1) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        c = palette[(source[x / 8] >> (7 - x % 8)) & 1];
      } else if (bits == 8) {
        // An index past the stored entries still falls inside the 256-entry table and reads as
        // black, since the table starts zeroed.
        c = palette[source[x]];
      } else {
        const unsigned char* p = source + size_t(x) * (bits / 8);
        c = {p[2], p[1], p[0]};
      }
      if (gray) {
        target[x] = c.r;
      } else {
        target[3 * x] = c.r;
        target[3 * x + 1] = c.g;
        target[3 * x + 2] = c.b;
      }
    }
  }
}

}  // namespace Tarn::detail

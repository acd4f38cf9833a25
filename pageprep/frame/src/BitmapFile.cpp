// Bitmap file writers; see BitmapFile.h.
#include "pageprep/BitmapFile.h"

#include <cstdio>

#include "internal/FileAccess.h"
#include "pageprep/ImageRecord.h"

namespace {

// put16 writes the low byte first, so 0x4D42 reaches the file as 0x42 'B' followed by 0x4D 'M'.
constexpr uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPaletteEntrySize = 4;
constexpr double kInchesPerMetre = 39.37;

enum class Depth { kBitonal, kGray, kColour };

// Writes the low byte first by shifting, so the file is little-endian whatever the byte order of
// the host. put32 builds on it, low half first.
void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Adding 0.5 before the cut to an integer rounds to nearest: 200 dpi gives 7874.5 and so 7874. The
// step through int32_t keeps a negative product defined, which a direct conversion to unsigned
// would not.
uint32_t pixels_per_metre(int32_t dpi) {
  return static_cast<uint32_t>(static_cast<int32_t>(dpi * kInchesPerMetre + 0.5));
}

// Colour gets 256 entries as well as grey. encode uses this one count for the data offset, the
// header field and the palette loop, so the three agree: pixels start at byte 62 for bitonal and
// at 1078 for the other two.
uint32_t palette_entries(Depth depth) { return depth == Depth::kBitonal ? 2 : 256; }

// Bitmap rows are padded to a multiple of four bytes. A width of 10 gives 4 bytes in bitonal, 12
// in grey and 32 in colour. The sums are 64-bit so that 3 * w cannot overflow.
uint32_t file_row_bytes(Depth depth, int32_t width) {
  const int64_t w = width;
  switch (depth) {
    case Depth::kBitonal: return static_cast<uint32_t>(((w + 7) / 8 + 3) / 4 * 4);
    case Depth::kGray: return static_cast<uint32_t>((w + 3) / 4 * 4);
    case Depth::kColour: return static_cast<uint32_t>((3 * w + 3) / 4 * 4);
  }
  return 0;
}

// Copies only the bytes that hold pixels; the final resize then pads with zeros up to row_bytes.
// Colour steps by samples_per_pixel but takes three bytes, so a fourth sample is dropped, and the
// sample order stays as it is in memory.
void append_row(std::string& out, Depth depth, const image_record& image, const uint8_t* row,
                uint32_t row_bytes) {
  const size_t start = out.size();
  const int32_t w = image.width;
  switch (depth) {
    case Depth::kBitonal:
      out.append(reinterpret_cast<const char*>(row), static_cast<size_t>((w + 7) / 8));
      break;
    case Depth::kGray:
      out.append(reinterpret_cast<const char*>(row), static_cast<size_t>(w));
      break;
    case Depth::kColour:
      for (int32_t x = 0; x < w; ++x) {
        out.append(reinterpret_cast<const char*>(row + int64_t{x} * image.samples_per_pixel), 3);
      }
      break;
  }
  out.resize(start + row_bytes, '\0');
}

// Builds the whole file in memory: headers, palette, then rows. The sizes go into the header
// before any row exists, so append_row must produce exactly row_bytes each time. Callers check
// fits_file_format first, because the products here are 32-bit and the rows are read unchecked.
std::string encode(const image_record& image, Depth depth) {
  const uint32_t row_bytes = file_row_bytes(depth, image.width);
  const uint32_t entries = palette_entries(depth);
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + entries * kPaletteEntrySize;
  const uint32_t image_size = row_bytes * static_cast<uint32_t>(image.height);
  const uint16_t bits = depth == Depth::kBitonal ? 1 : depth == Depth::kGray ? 8 : 24;
  std::string out;
  out.reserve(offset + image_size);
  put16(out, kBitmapSignature);
  put32(out, offset + image_size);
  put16(out, 0);
  put16(out, 0);
  put32(out, offset);
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<uint32_t>(image.width));
  put32(out, static_cast<uint32_t>(image.height));
  put16(out, 1);
  put16(out, bits);
  put32(out, 0);  // no compression
  put32(out, image_size);
  put32(out, pixels_per_metre(image.x_dpi));
  put32(out, pixels_per_metre(image.y_dpi));
  put32(out, 0);
  put32(out, entries);
  for (uint32_t i = 0; i < entries; ++i) {
    // A bitonal palette has levels 0 and 255, so a clear bit shows black and a set bit white;
    // otherwise entry i is simply grey level i.
    const uint8_t level = depth == Depth::kBitonal ? static_cast<uint8_t>(i * 255) : static_cast<uint8_t>(i);
    out.push_back(static_cast<char>(level));
    out.push_back(static_cast<char>(level));
    out.push_back(static_cast<char>(level));
    out.push_back('\0');
  }
  // A positive height in the header means that the bottom row comes first, hence the downward
  // loop.
  for (int32_t y = image.height - 1; y >= 0; --y) append_row(out, depth, image, image.rows[y], row_bytes);
  return out;
}

bool fits_file_format(const image_record& image) {
  // The file's sizes are 32-bit.
  constexpr int64_t kLargestFile = INT32_MAX;
  // Three bytes a pixel plus three for padding bounds a row of every depth, so one test serves
  // all: for width 10 it allows 33 bytes where a colour row needs 32.
  return is_valid_image(image) &&
         int64_t{image.height} * (int64_t{image.width} * 3 + 3) < kLargestFile;
}

int32_t write_file(const char* path, const std::string& bytes) {
  std::FILE* file = open_windows_file(path, "wb");
  if (file == nullptr) return kPpCannotCreateFile;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
  // write. The file is closed even after a short write.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? kPpOk : kPpCannotCreateFile;
}

int32_t write_depth(const char* path, const image_record& image, Depth depth) {
  if (!fits_file_format(image)) return kPpWrongFormat;
  return write_file(path, encode(image, depth));
}

// Every depth other than 1 and 8 counts as colour here; write_bmp_24bit then turns away records
// with fewer than three samples.
Depth depth_of(const image_record& image) {
  if (image.bits_per_pixel == 1) return Depth::kBitonal;
  if (image.bits_per_pixel == 8) return Depth::kGray;
  return Depth::kColour;
}

}  // namespace

std::string encode_bmp(const image_record& image) {
  if (!fits_file_format(image)) return std::string();
  return encode(image, depth_of(image));
}

int32_t write_bmp_1bit(const char* path, image_record image) {
  if (image.bits_per_pixel != 1) return kPpWrongFormat;
  return write_depth(path, image, Depth::kBitonal);
}

int32_t write_bmp_8bit(const char* path, image_record image) {
  if (image.bits_per_pixel != 8) return kPpWrongFormat;
  return write_depth(path, image, Depth::kGray);
}

int32_t write_bmp_24bit(const char* path, image_record image) {
  if (image.samples_per_pixel < 3) return kPpWrongFormat;
  return write_depth(path, image, Depth::kColour);
}

int32_t write_bmp_file(const char* path, image_record image) {
  switch (depth_of(image)) {
    case Depth::kBitonal: return write_bmp_1bit(path, image);
    case Depth::kGray: return write_bmp_8bit(path, image);
    case Depth::kColour: return write_bmp_24bit(path, image);
  }
  return kPpWrongFormat;
}

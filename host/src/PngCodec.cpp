// PNG reading and writing through libpng, on memory buffers.
//
// Reading keeps 1-bit gray as bitonal (inverted into MinIsWhite), turns
// other gray depths into 8-bit gray, drops 16-bit precision and alpha
// (composited on white), and expands palettes into RGB, or into gray when
// the palette is gray. The resolution comes from the pHYs chunk (metres
// are turned into inches). libpng reports errors by longjmp; the frames that
// it jumps over hold no objects with destructors.
//
// Writing gray and colour pages: zlib's default (level 6, all five filters
// tried on every row) spends seconds on a scanned A4 page at 300 dpi, nearly
// all of it searching scanner grain for matches that are not there. So the
// writer first looks at every eighth row against the one above it: where
// nine bytes in ten repeat (clean paper: rendered pages, bleached results)
// the long matches are cheap to find and worth it, and the page keeps
// level 6 (files as small as the default's or smaller), every row filtered
// by None or Up, whichever libpng judges smaller: None keeps text on clean
// paper as runs, Up takes away the vertical sameness of pictures, and trying
// two costs less than half of trying five (on clean pages the filters are
// most of the default's time). Any other page (grain, pictures) has every
// row filtered by Up and goes out Huffman-coded only (Z_HUFFMAN_ONLY: no
// match search at all). On grain the choice between None and Up picks Up
// nearly always, and matches are few and short: a search at the fastest
// level with runs only (Z_RLE) gains 0.01 % of the file on a grainy colour
// A4 page and costs a fifth more time. That page takes 0.28 s and 14.1 MB,
// against 1.4 s and 15.2 MB at zlib's default. Bitonal pages are small and
// stay on the defaults (no filter, full search), which their repeating glyph
// shapes reward.
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "internal/Raster.h"

namespace Tarn::detail {
namespace {

constexpr double kInchesPerMetre = 0.0254;

// The settings of gray and colour pages (see above).
constexpr int kCleanLevel = 6;
constexpr int kCleanFilters = PNG_FILTER_NONE | PNG_FILTER_UP;
constexpr int kGrainyLevel = 1;  // no effect on Huffman coding; the fastest
constexpr int kGrainyStrategy = Z_HUFFMAN_ONLY;
constexpr int kGrainyFilters = PNG_FILTER_UP;
// The rows looked at, and the share of bytes equal to the byte above them
// from which a page counts as clean paper.
constexpr uint32_t kSampleRowStep = 8;
constexpr double kCleanShare = 0.9;
// zlib's output is taken in pieces of this size (one IDAT chunk each), so
// that a page is a few dozen calls, not thousands of 8 KiB ones.
constexpr size_t kCompressionBuffer = size_t(1) << 18;

struct PngSource {
  const unsigned char* bytes;
  size_t size;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep target, size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->position) png_error(png, "truncated");
  std::memcpy(target, source->bytes + source->position, count);
  source->position += count;
}

// Whether most bytes of the page repeat the byte above them (see above).
bool IsCleanPaper(const Image& image) {
  const size_t bytes = size_t(image.GetByteWidth());
  uint64_t same = 0, seen = 0;
  for (uint32_t y = 1; y < image.GetImageHeight(); y += kSampleRowStep) {
    const unsigned char* above = image.GetRow(y - 1);
    const unsigned char* row = image.GetRow(y);
    for (size_t i = 0; i < bytes; ++i) same += row[i] == above[i];
    seen += bytes;
  }
  return seen > 0 && double(same) >= kCleanShare * double(seen);
}

void WriteToString(png_structp png, png_bytep data, size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}
void FlushNothing(png_structp) {}
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// What the jump-protected part hands back: 0 success, else an error id.
struct PngRead {
  PngSource source;
  Raster* out;
  int32_t error = 0;
  const wchar_t* text = L"";
  std::vector<png_bytep>* rows;
};

bool IsGrayPalette(png_structp png, png_infop info) {
  png_colorp palette = nullptr;
  int count = 0;
  if (!png_get_PLTE(png, info, &palette, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (palette[i].red != palette[i].green || palette[i].green != palette[i].blue) return false;
  return true;
}

// Reads the header, sets up the transformations and allocates the raster.
// Runs under setjmp; throws nothing itself (errors go into state.error).
void ReadHeader(png_structp png, png_infop info, PngRead& state) {
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  bool bilevel = colourType == PNG_COLOR_TYPE_GRAY && depth == 1 && !alpha;
  bool gray = !bilevel && ((colourType & PNG_COLOR_MASK_COLOR) == 0 ||
                           (colourType == PNG_COLOR_TYPE_PALETTE && IsGrayPalette(png, info)));
  if (!bilevel) {
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (alpha) {
      png_color_16 white{};
      white.red = white.green = white.blue = white.gray = 255;
      png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    if (gray && (colourType & PNG_COLOR_MASK_COLOR)) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  Raster& out = *state.out;
  out.width = width;
  out.height = height;
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
    out.xResolution = float(double(xppm) * kInchesPerMetre);
    out.yResolution = float(double(yppm) * kInchesPerMetre);
  }
  out.format = IFF_PNG;
  uint64_t rowBytes = png_get_rowbytes(png, info);
  uint8_t samples = bilevel || gray ? 1 : 3;
  uint32_t expect = RowBytes(width, bilevel ? 1 : 8u * samples);
  if (rowBytes != expect) {
    state.error = Image::kErrorUnsupported;
    state.text = L"unsupported PNG layout";
    return;
  }
  try {
    AllocateRaster(out, width, height, bilevel ? 1 : 8, samples,
                   bilevel ? PI_MinIsBlack : gray ? PI_MinIsBlack : PI_RGB, 0);
    state.rows->resize(height);
  } catch (...) {
    state.error = Image::kErrorTooLarge;
    state.text = L"the PNG image is larger than the load limit";
    return;
  }
  for (uint32_t y = 0; y < height; ++y) (*state.rows)[y] = out.pixels.get() + size_t(y) * out.byteWidth;
}

int DecodeProtected(png_structp png, png_infop info, PngRead& state) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_set_read_fn(png, &state.source, ReadFromMemory);
  ReadHeader(png, info, state);
  if (state.error) return 0;
  png_read_image(png, state.rows->data());
  png_read_end(png, nullptr);
  return 0;
}

int EncodeProtected(png_structp png, png_infop info, const Image& image, std::string& out,
                    std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_set_write_fn(png, &out, WriteToString, FlushNothing);
  int colour = image.IsColor() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, image.GetImageWidth(), image.GetImageHeight(), image.GetBitsPerSample(), colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, png_uint_32(double(image.GetXResolution()) / kInchesPerMetre + 0.5),
               png_uint_32(double(image.GetYResolution()) / kInchesPerMetre + 0.5), PNG_RESOLUTION_METER);
  if (!image.IsBinary()) {
    if (IsCleanPaper(image)) {
      png_set_compression_level(png, kCleanLevel);
      png_set_filter(png, PNG_FILTER_TYPE_BASE, kCleanFilters);
    } else {
      png_set_compression_level(png, kGrainyLevel);
      png_set_compression_strategy(png, kGrainyStrategy);
      png_set_filter(png, PNG_FILTER_TYPE_BASE, kGrainyFilters);
    }
    png_set_compression_buffer_size(png, kCompressionBuffer);
  }
  png_write_info(png, info);
  // PNG gray of 1 bit is MinIsBlack; our bitonal rows are MinIsWhite.
  if (image.IsBinary()) png_set_invert_mono(png);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return 0;
}

}  // namespace

void DecodePng(const unsigned char* bytes, size_t size, Raster& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!png) ThrowImageError(Image::kErrorFile, L"libpng could not start");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    ThrowImageError(Image::kErrorFile, L"libpng could not start");
  }
  png_set_user_limits(png, Image::kMaxSide, Image::kMaxSide);
  std::vector<png_bytep> rows;
  PngRead state{{bytes, size, 0}, &out, 0, L"", &rows};
  int jumped = DecodeProtected(png, info, state);
  png_destroy_read_struct(&png, &info, nullptr);
  if (jumped) ThrowImageError(Image::kErrorFile, L"truncated or damaged PNG file");
  if (state.error) ThrowImageError(state.error, state.text);
  if (out.bitsPerSample == 1) InvertBits(out);
}

void EncodePng(const Image& image, std::string& out) {
  out.clear();
  if (!image.GetData()) ThrowImageError(Image::kErrorArgument, L"an empty image cannot be saved");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!png) ThrowImageError(Image::kErrorWrite, L"libpng could not start");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(image.GetImageHeight());
  for (uint32_t y = 0; y < image.GetImageHeight(); ++y) rows[y] = const_cast<png_bytep>(image.GetRow(y));
  int jumped = info ? EncodeProtected(png, info, image, out, rows) : 1;
  png_destroy_write_struct(&png, &info);
  if (jumped) ThrowImageError(Image::kErrorWrite, L"writing the PNG file failed");
}

}  // namespace Tarn::detail

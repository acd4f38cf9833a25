// Image files: pages written by libtiff, libpng and libjpeg directly load
// with their sizes, resolutions and pixels; Save round-trips; damaged,
// unknown and oversized files are refused with ImageException.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

namespace {

using Tarn::Image;

using tarn::testing::ImageRef;

std::wstring Wide(const std::filesystem::path& p) { return p.wstring(); }

// Black where (x * 7 + y * 3 + page) % 5 == 0: a pattern that differs per page.
bool PatternBlack(uint32_t x, uint32_t y, int page) { return (x * 7 + y * 3 + uint32_t(page)) % 5 == 0; }

// Writes pages whose resolution tells them apart: page p gets dpi + p across and 2 * dpi + p down,
// so page 1 at 200 has 201 by 401. It returns void because ASSERT macros need that; a failed one
// leaves this helper only, and the calling test runs on.
void WriteG4Tiff(const std::string& path, uint32_t w, uint32_t h, int pages, float dpi) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    // With min-is-white a set bit is black, so the bits set below are exactly the pixels for which
    // PatternBlack is true.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi + float(p));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi * 2 + float(p));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    // Rows round up to whole bytes: 61 pixels take (61 + 7) / 8 = 8 bytes, the last 3 bits unused.
    std::vector<unsigned char> row((w + 7) / 8);
    for (uint32_t y = 0; y < h; ++y) {
      // The loop below only sets bits, so black pixels of the row before would remain without
      // this.
      std::fill(row.begin(), row.end(), 0);
      // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with mask 0x80 >>
      // 2 = 0x20.
      for (uint32_t x = 0; x < w; ++x)
        if (PatternBlack(x, y, p)) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, 0), 0);
    }
    // Ends this page and starts an empty directory, which is why the tags are set anew for each
    // page.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

// Wraps at 256, giving sharp steps that only a lossless format keeps: (10, 5) gives 130 + 145 =
// 275, stored as 19.
unsigned char GrayAt(uint32_t x, uint32_t y) { return static_cast<unsigned char>((x * 13 + y * 29) & 0xFF); }

void WriteGrayPng(const std::string& path, uint32_t w, uint32_t h, uint32_t pixelsPerMetre) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // PNG stores resolution in whole pixels per metre and has no unit for inches. It must be set
  // before png_write_info, which writes the chunks that precede the pixels.
  png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  std::vector<unsigned char> row(w);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) row[x] = GrayAt(x, y);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// The ramps stay free of wrapping up to coordinate 63 (63 * 4 = 252). A larger picture would jump
// from 252 to 0 and lose the smoothness the JPEG tolerances count on.
unsigned char ColourAt(uint32_t x, uint32_t y, int c) {
  // Smooth ramps, so that JPEG keeps them close.
  return static_cast<unsigned char>(c == 0 ? x * 4 : c == 1 ? y * 4 : 128);
}

void WriteRgbJpeg(const std::string& path, uint32_t w, uint32_t h, int dpiX, int dpiY) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error handler goes in before jpeg_create_compress, which may already report through it.
  // The standard handler ends the process on a fatal error.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Picks its defaults from in_color_space, so that is set first. It also resets the density, so
  // the resolution has to be set after this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // Unit 1 means dots per inch; with unit 0 the two densities would give only an aspect ratio.
  info.density_unit = 1;
  info.X_density = static_cast<UINT16>(dpiX);
  info.Y_density = static_cast<UINT16>(dpiY);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(w * 3);
  // jpeg_write_scanlines advances next_scanline, so the counter is both the loop condition and the
  // y of the row being filled.
  while (info.next_scanline < h) {
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = ColourAt(x, info.next_scanline, c);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// libjpeg's own decoding of the file: the oracle for the pixels, in RGB or
// as the inks of a CMYK file (`adobe` tells whether it had an Adobe marker).
std::vector<unsigned char> DecodeJpegWithLibjpeg(const std::string& path, J_COLOR_SPACE space = JCS_RGB,
                                                 bool* adobe = nullptr) {
  FILE* f = std::fopen(path.c_str(), "rb");
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // Reading the header chooses a default output space, so the override comes after it, and before
  // jpeg_start_decompress, which fixes output_components: 3 for RGB, 4 for CMYK.
  info.out_color_space = space;
  jpeg_start_decompress(&info);
  const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
  std::vector<unsigned char> pixels(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    // Rows are packed without padding, each decoded straight into its place in the result.
    JSAMPROW r = pixels.data() + size_t(info.output_scanline) * rowBytes;
    jpeg_read_scanlines(&info, &r, 1);
  }
  if (adobe != nullptr) *adobe = info.saw_Adobe_marker;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return pixels;
}

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads to the end of the stream; a file that can't be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}
void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before a caller loads it. An existing file is replaced.
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(ImageFiles, MultiPageG4TiffLoadsEachPage) {
  tarn::testing::TempFolder folder;
  auto path = folder.File("pages.tif");
  WriteG4Tiff(path.string(), 61, 37, 3, 200.0f);
  EXPECT_EQ(Image::GetPageCountOfFile(Wide(path)), 3);
  for (int page = 0; page < 3; ++page) {
    ImageRef image;
    image->Load(Wide(path), page);
    ASSERT_TRUE(image->IsBinary());
    EXPECT_EQ(image->GetImageWidth(), 61u);
    EXPECT_EQ(image->GetImageHeight(), 37u);
    // 61 pixels need 8 bytes, so the loaded rows carry no padding bytes.
    EXPECT_EQ(image->GetByteWidth(), 8u);
    EXPECT_FLOAT_EQ(image->GetXResolution(), 200.0f + float(page));
    EXPECT_FLOAT_EQ(image->GetYResolution(), 400.0f + float(page));
    EXPECT_EQ(image->GetImageFileFormat(), Tarn::IFF_TIFF);
    EXPECT_EQ(image->GetPhotometricInterpretation(), Tarn::PI_MinIsWhite);
    EXPECT_EQ(image->GetFileName(), Wide(path));
    for (uint32_t y = 0; y < 37; ++y)
      for (uint32_t x = 0; x < 61; ++x)
        ASSERT_EQ(image->GetPixel(int32_t(x), int32_t(y)), PatternBlack(x, y, page) ? 1 : 0) << x << "," << y;
  }
  ImageRef image;
  // Page numbers count from 0, so 3 is the first one past the end of a three-page file.
  EXPECT_THROW(image->Load(Wide(path), 3), Tarn::ImageException);
}

TEST(ImageFiles, GrayPngLoadsWithPixelsAndResolution) {
  tarn::testing::TempFolder folder;
  auto path = folder.File("gray.png");
  WriteGrayPng(path.string(), 45, 20, 11811);  // 11811 px/m = 300 dpi
  ImageRef image;
  image->Load(Wide(path));
  ASSERT_TRUE(image->IsGray());
  EXPECT_EQ(image->GetImageWidth(), 45u);
  EXPECT_EQ(image->GetImageHeight(), 20u);
  // 11811 pixels per metre * 0.0254 is 299.9994 dpi, hence a tolerance instead of an exact match.
  EXPECT_NEAR(image->GetXResolution(), 300.0f, 0.01f);
  EXPECT_NEAR(image->GetYResolution(), 300.0f, 0.01f);
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 45; ++x) ASSERT_EQ(image->GetPixel(int32_t(x), int32_t(y)), GrayAt(x, y));
}

TEST(ImageFiles, RgbJpegLoadsAsLibjpegDecodesIt) {
  tarn::testing::TempFolder folder;
  auto path = folder.File("colour.jpg");
  WriteRgbJpeg(path.string(), 40, 24, 150, 300);
  ImageRef image;
  image->Load(Wide(path));
  ASSERT_TRUE(image->IsColor());
  EXPECT_EQ(image->GetImageWidth(), 40u);
  EXPECT_EQ(image->GetImageHeight(), 24u);
  EXPECT_FLOAT_EQ(image->GetXResolution(), 150.0f);
  EXPECT_FLOAT_EQ(image->GetYResolution(), 300.0f);
  std::vector<unsigned char> oracle = DecodeJpegWithLibjpeg(path.string());
  // The equal sizes (40 * 3 * 24 = 2880 bytes) show that the image's rows are unpadded, so both
  // buffers can be compared as one run. This must stay fatal: the comparison reads oracle.size()
  // bytes from the image.
  ASSERT_EQ(oracle.size(), size_t(image->GetByteWidth()) * image->GetImageHeight());
  EXPECT_TRUE(std::equal(oracle.begin(), oracle.end(), image->GetData()));
  // And the pixels are close to what was written.
  for (uint32_t y = 0; y < 24; y += 5)
    for (uint32_t x = 0; x < 40; x += 7) {
      // Colour pixels come packed as 0xRRGGBB: (7, 5) was written as 28, 20, 128, which is
      // 0x1C1480.
      int32_t p = image->GetPixel(int32_t(x), int32_t(y));
      EXPECT_NEAR(p >> 16, ColourAt(x, y, 0), 6);
      EXPECT_NEAR((p >> 8) & 0xFF, ColourAt(x, y, 1), 6);
      EXPECT_NEAR(p & 0xFF, ColourAt(x, y, 2), 6);
    }
}

// CMYK and YCCK JPEGs, written by libjpeg as Adobe's programs write them
// (Adobe marker, inks stored inverted) and plainly (no marker, 255 is full
// ink), load as RGB with the colours the same inks have as a CMYK TIFF and
// near the colours the inks are known to give.
constexpr uint32_t kPatch = 16;  // flat patches of two JPEG blocks a side keep their inks closely
constexpr int kInks = 4;
constexpr unsigned kFull = 255;

// A patch's inks (c, m, y, k; 255 is full ink) and the RGB they give.
struct Patch {
  unsigned char ink[kInks];
  unsigned char rgb[3];
};
// Each channel is (255 - ink) * (255 - k) / 255. For the last patch red is 191 * 127 / 255 = 95,
// green 255 * 127 / 255 = 127 and blue 63 * 127 / 255 = 31.
constexpr Patch kPatches[] = {
    {{0, 0, 0, 0}, {255, 255, 255}},      {{255, 0, 0, 0}, {0, 255, 255}},  {{0, 255, 255, 0}, {255, 0, 0}},
    {{0, 0, 0, 255}, {0, 0, 0}},          {{0, 128, 128, 0}, {255, 127, 127}},
    {{64, 0, 192, 128}, {95, 127, 31}},
};
constexpr uint32_t kColumns = 3;
constexpr uint32_t kWidth = kColumns * kPatch;
// Six patches in three columns make two rows, so the picture is 48 x 32. The division drops an
// incomplete last row, so the number of patches must remain a multiple of kColumns.
constexpr uint32_t kHeight = (std::size(kPatches) / kColumns) * kPatch;

// Patches are laid out row by row: (20, 17) lies in column 1 of row 1, which is index 4. Holds
// only for points inside kWidth x kHeight.
const Patch& PatchAt(uint32_t x, uint32_t y) { return kPatches[(y / kPatch) * kColumns + x / kPatch]; }

enum class Kind { kAdobeCmyk, kPlainCmyk, kAdobeYcck };

// The picture as libjpeg writes it: Adobe's files store the inks inverted.
std::string WriteInkJpeg(const std::string& path, Kind kind) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // Failure is reported as text and success as an empty string, so that callers can stop their own
  // test with ASSERT_EQ.
  if (f == nullptr) return "cannot write " + path;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = kInks;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  // For CMYK input the defaults store CMYK and turn the Adobe marker on. Both overrides therefore
  // follow jpeg_set_defaults, and the YCCK case keeps its marker.
  if (kind == Kind::kAdobeYcck) jpeg_set_colorspace(&info, JCS_YCCK);
  if (kind == Kind::kPlainCmyk) info.write_Adobe_marker = FALSE;
  // Top quality keeps the rounding loss small enough for the tolerance of 3 used on the patch
  // colours.
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  const bool inverted = kind != Kind::kPlainCmyk;
  std::vector<unsigned char> row(kWidth * kInks);
  while (info.next_scanline < kHeight) {
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < kInks; ++c) {
        const unsigned char ink = PatchAt(x, info.next_scanline).ink[c];
        // An ink of 64 is stored as 191 in the Adobe kinds and as 64 in the plain one.
        row[x * kInks + c] = static_cast<unsigned char>(inverted ? kFull - ink : ink);
      }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
  return "";
}

// The file's inks (255 full) as libjpeg decodes them, the inversion that an
// Adobe marker announces undone.
std::vector<unsigned char> InksOf(const std::string& path, bool& adobe) {
  // libjpeg turns YCCK into CMYK itself but leaves inverted inks inverted, so one rule, the
  // marker, serves all three kinds.
  std::vector<unsigned char> inks = DecodeJpegWithLibjpeg(path, JCS_CMYK, &adobe);
  if (adobe)
    for (auto& v : inks) v = static_cast<unsigned char>(kFull - v);
  return inks;
}

// Takes rows of kWidth * kInks = 192 bytes without padding, 48 * 32 * 4 = 6144 bytes in all, with
// 255 as full ink, just as InksOf returns them.
void WriteCmykTiff(const std::string& path, const std::vector<unsigned char>& inks) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kInks);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  // The four inks of a pixel lie side by side, which lets one scanline call write a whole row.
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    ASSERT_GE(TIFFWriteScanline(tiff, const_cast<unsigned char*>(inks.data()) + size_t(y) * kWidth * kInks, y, 0), 0);
  TIFFClose(tiff);
}

TEST(ImageFiles, CmykJpegLoadsWithTheColoursOfTheSameInksAsATiff) {
  const struct {
    const char* name;
    Kind kind;
    bool adobe;
  } cases[] = {{"Adobe CMYK", Kind::kAdobeCmyk, true},
               {"CMYK without marker", Kind::kPlainCmyk, false},
               {"Adobe YCCK", Kind::kAdobeYcck, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::testing::TempFolder folder;
    const std::string jpeg = folder.File("inks.jpg").string();
    const std::string tiff = folder.File("inks.tif").string();
    ASSERT_EQ(WriteInkJpeg(jpeg, c.kind), "");
    bool adobe = false;
    // The TIFF gets the inks decoded from the JPEG, not those of kPatches. Compression loss is
    // then the same on both sides, and the two images can be required to match exactly.
    WriteCmykTiff(tiff, InksOf(jpeg, adobe));
    // Makes sure the written file really is of the kind this case is about, with or without the
    // marker.
    ASSERT_EQ(adobe, c.adobe);
    ImageRef fromJpeg;
    ASSERT_NO_THROW(fromJpeg->Load(folder.File("inks.jpg").wstring()));
    ImageRef fromTiff;
    fromTiff->Load(folder.File("inks.tif").wstring());
    ASSERT_TRUE(fromJpeg->IsColor());
    ASSERT_TRUE(fromTiff->IsColor());
    ASSERT_EQ(fromJpeg->GetImageWidth(), kWidth);
    ASSERT_EQ(fromJpeg->GetImageHeight(), kHeight);
    // Counted, not asserted per pixel, so that a wrong conversion gives one number instead of up
    // to 1536 failures.
    int differing = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        differing += fromJpeg->GetPixel(int32_t(x), int32_t(y)) != fromTiff->GetPixel(int32_t(x), int32_t(y));
    EXPECT_EQ(differing, 0);
    // The middle of each patch, against the colour its inks give.
    for (uint32_t y = kPatch / 2; y < kHeight; y += kPatch)
      for (uint32_t x = kPatch / 2; x < kWidth; x += kPatch) {
        // The sampled points are patch centres (8, 24, 40), away from the edges where neighbouring
        // inks meet.
        const int32_t p = fromJpeg->GetPixel(int32_t(x), int32_t(y));
        const Patch& patch = PatchAt(x, y);
        EXPECT_NEAR(p >> 16, patch.rgb[0], 3) << x << "," << y;
        EXPECT_NEAR((p >> 8) & 0xFF, patch.rgb[1], 3) << x << "," << y;
        EXPECT_NEAR(p & 0xFF, patch.rgb[2], 3) << x << "," << y;
      }
  }
}

// Saving and loading back keeps every kind in every lossless format.
struct SaveCase {
  const char* file;
  int kind;  // 0 bitonal, 1 gray, 2 colour
};

class ImageSaveRoundTrip : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ImageSaveRoundTrip, LoadsBackEqual) {
  const SaveCase& c = GetParam();
  ImageRef original;
  // The kind number is cast to PageKind, so the two numberings must agree. A width of 29 leaves a
  // partial last byte in bitonal rows, and unequal resolutions would show swapped axes.
  tarn::testing::MakeBlankPage(original.get(), static_cast<tarn::testing::PageKind>(c.kind), 29, 17, 300, 200);
  // The colour ramps stay within a byte: at most 28 * 8 = 224 for red and 16 * 9 = 144 for green.
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 29; ++x)
      original->SetPixel(x, y, c.kind == 0 ? int32_t(PatternBlack(uint32_t(x), uint32_t(y), 0))
                               : c.kind == 1 ? GrayAt(uint32_t(x), uint32_t(y))
                                             : (x * 8) << 16 | (y * 9) << 8 | 77);
  tarn::testing::TempFolder folder;
  auto path = folder.File(c.file);
  original->Save(Wide(path));
  ImageRef loaded;
  loaded->Load(Wide(path));
  EXPECT_EQ(loaded->GetBitsPerSample(), original->GetBitsPerSample());
  EXPECT_EQ(loaded->GetSamplesPerPixel(), original->GetSamplesPerPixel());
  EXPECT_EQ(loaded->GetImageWidth(), 29u);
  EXPECT_EQ(loaded->GetImageHeight(), 17u);
  // PNG rounds to whole pixels per metre: 200 dpi is 7874.02, stored as 7874, and reads back as
  // 199.9996.
  EXPECT_NEAR(loaded->GetXResolution(), 300.0f, 0.1f);
  EXPECT_NEAR(loaded->GetYResolution(), 200.0f, 0.1f);
  // Compares whole rows, so the 3 unused bits at the end of each 29-pixel bitonal row must match
  // as well.
  EXPECT_EQ(0, std::memcmp(loaded->GetData(), original->GetData(), size_t(original->GetByteWidth()) * 17));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageSaveRoundTrip,
                         ::testing::Values(SaveCase{"b.tif", 0}, SaveCase{"g.tif", 1}, SaveCase{"c.tif", 2},
                                           SaveCase{"b.png", 0}, SaveCase{"g.png", 1}, SaveCase{"c.png", 2}));

// Gray and colour pages are written fast (zlib level 1, run-length matches,
// filters None and Up): a grainy page big enough for several compressed
// pieces still reads back through libpng itself to exactly its pixels.
TEST(ImageFiles, SavedGrainyPngReadsBackThroughLibpng) {
  for (const int kind : {1, 2}) {
    ImageRef original;
    tarn::testing::MakeBlankPage(original.get(), static_cast<tarn::testing::PageKind>(kind), 640, 480, 300, 300);
    uint32_t seed = 7;
    const size_t rowBytes = kind == 1 ? 640 : 3 * 640;
    for (uint32_t y = 0; y < 480; ++y)
      for (size_t i = 0; i < rowBytes; ++i) {
        // A fixed seed and unsigned arithmetic, which wraps at 2^32, give the same grain on every
        // run.
        seed = seed * 1103515245u + 12345u;
        // The top four bits give 0 to 15, so the grain runs from -8 to 7 and the light areas from
        // 212 to 227.
        const int grain = int(seed >> 28) - 8;
        // Flat runs of 30 alternate with grain, so the writer meets both long repeats and bytes
        // that compress badly. i counts bytes, not pixels, so on colour pages the runs also begin
        // in the middle of a pixel.
        original->GetRow(y)[i] = static_cast<unsigned char>(y % 60 < 20 && i % 40 < 25 ? 30 : 220 + grain);
      }
    tarn::testing::TempFolder folder;
    auto path = folder.File("grainy.png");
    original->Save(Wide(path));
    png_image oracle{};
    // libpng's simplified reader requires a zeroed struct with the version set before the first
    // call.
    oracle.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&oracle, path.string().c_str()));
    // The begin call fills in the file's own format. The wanted one replaces it here, before
    // PNG_IMAGE_SIZE works out the buffer size from it.
    oracle.format = kind == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(oracle));
    // A row stride of 0 means tightly packed rows, which the offsets y * rowBytes below rely on.
    ASSERT_TRUE(png_image_finish_read(&oracle, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(oracle.width, 640u);
    ASSERT_EQ(oracle.height, 480u);
    for (uint32_t y = 0; y < 480; ++y)
      ASSERT_EQ(0, std::memcmp(pixels.data() + y * rowBytes, original->GetRow(y), rowBytes)) << "row " << y;
  }
}

TEST(ImageFiles, SavedBitonalTiffIsG4AndMultiPage) {
  ImageRef a, b;
  a->CreateBinaryImage(16, 8, 200, 200);
  b->CreateBinaryImage(24, 4, 300, 300);
  // One black pixel, on the second page only, shows below that page 1 has its own pixels at the
  // right place.
  b->SetPixel(3, 2, 1);
  tarn::testing::TempFolder folder;
  auto path = folder.File("two.tif");
  Image::SaveTiffPages(Wide(path), {a.get(), b.get()});
  // libtiff as the oracle for the stored form.
  TIFF* tiff = TIFFOpen(path.string().c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  // libtiff writes this tag through a pointer to 16 bits, so the variable must have exactly that
  // width.
  uint16_t compression = 0;
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(TIFFNumberOfDirectories(tiff), 2);
  TIFFClose(tiff);
  ImageRef second;
  second->Load(Wide(path), 1);
  EXPECT_EQ(second->GetImageWidth(), 24u);
  EXPECT_EQ(second->GetPixel(3, 2), 1);
  EXPECT_EQ(second->GetPixel(4, 2), 0);
}

TEST(ImageFiles, BadFilesAreRefused) {
  tarn::testing::TempFolder folder;
  WriteG4Tiff(folder.File("ok.tif").string(), 300, 200, 1, 200);
  WriteGrayPng(folder.File("ok.png").string(), 300, 200, 11811);
  WriteRgbJpeg(folder.File("ok.jpg").string(), 64, 64, 200, 200);
  ASSERT_EQ(WriteInkJpeg(folder.File("cmyk.jpg").string(), Kind::kAdobeCmyk), "");
  for (const char* name : {"ok.tif", "ok.png", "ok.jpg", "cmyk.jpg"}) {
    std::string bytes = ReadBytes(folder.File(name));
    // Eight bytes keep no more than a PNG's signature or a TIFF's header; a third breaks off
    // inside the file. Dropping 12 bytes removes just the IEND chunk of the PNG, so a file with
    // all its pixels but no proper end must be refused too.
    for (size_t keep : {size_t(8), bytes.size() / 3, bytes.size() - 12}) {
      // The name has no extension, so the loader can judge the file by its contents only.
      WriteBytes(folder.File("cut"), bytes.substr(0, keep));
      ImageRef image;
      EXPECT_THROW(image->Load(Wide(folder.File("cut"))), Tarn::ImageException) << name << " cut at " << keep;
    }
  }
  WriteBytes(folder.File("text.tif"), "this is not an image at all");
  ImageRef image;
  EXPECT_THROW(image->Load(Wide(folder.File("text.tif"))), Tarn::ImageException);
  EXPECT_THROW(image->Load(Wide(folder.File("missing.png"))), Tarn::ImageException);
  // The same object went through both refused loads and must still hold no pixels.
  EXPECT_EQ(image->GetData(), nullptr);
}

TEST(ImageFiles, ImagesAboveTheLoadLimitAreRefused) {
  tarn::testing::TempFolder folder;
  WriteGrayPng(folder.File("big.png").string(), 300, 200, 11811);
  WriteG4Tiff(folder.File("big.tif").string(), 300, 200, 1, 200);
  // The limit is process-wide: put it back when the test ends.
  struct LimitGuard {
    // A destructor runs on each way out, including the early return of FAIL, so later tests in the
    // process find the default limit again.
    ~LimitGuard() { Image::SetLoadLimit(Image::kDefaultLoadLimit); }
  } guard;
  // The gray page needs 300 * 200 = 60000 bytes, one more than this limit, so the test sits right
  // at the boundary.
  Image::SetLoadLimit(300 * 200 - 1);
  ImageRef image;
  try {
    image->Load(Wide(folder.File("big.png")));
    // Reached only if Load did not throw. The try block stands in for EXPECT_THROW because the
    // error id has to be checked as well.
    FAIL() << "loaded above the limit";
  } catch (const Tarn::ImageException& e) {
    EXPECT_EQ(e.GetErrorId(), Image::kErrorTooLarge);
  }
  // The bitonal page takes 38 bytes a row and fits.
  image->Load(Wide(folder.File("big.tif")));
  // The image that refused the large file is used again here: 38 * 200 = 7600 bytes are well below
  // the limit.
  EXPECT_EQ(image->GetImageWidth(), 300u);
}

}  // namespace

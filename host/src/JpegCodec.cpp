// JPEG reading and writing through libjpeg(-turbo), on memory buffers.
//
// Gray JPEGs become 8-bit gray, all others RGB. libjpeg converts YCbCr to
// RGB itself; CMYK and YCCK pictures it hands out as CMYK (YCCK converted),
// and they become RGB here by the formula libtiff's RGBA reader applies to
// CMYK TIFF pages, so that one picture reads alike from either file:
// r = (255 - k) * (255 - c) / 255 in integers, and so for g (m) and b (y).
// A file with an Adobe marker keeps its ink values inverted (0 is full ink),
// as Adobe's programs write them and as libjpeg marks every CMYK file it
// writes; without the marker 255 is full ink. The resolution comes from the JFIF density (dots per centimetre are
// turned into inches; an aspect ratio only gives no resolution). libjpeg
// reports errors through error_exit, which here jumps back by longjmp; the
// frames that it jumps over hold no objects with destructors.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <csetjmp>
#include <jpeglib.h>

#include <cstdlib>
#include <vector>

#include "internal/Raster.h"

namespace Tarn::detail {
namespace {

constexpr float kCentimetresPerInch = 2.54f;

struct JumpingError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingError*>(info->err)->jump, 1); }
// Counts warnings as libjpeg's own handler does, without printing them.
void NoMessage(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}
void NoOutput(j_common_ptr) {}

void InstallErrors(JumpingError& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  error.manager.emit_message = NoMessage;
  error.manager.output_message = NoOutput;
}

struct JpegRead {
  Raster* out = nullptr;
  int32_t error = 0;
  const wchar_t* text = L"";
  std::vector<unsigned char> inkRow;  // one decoded CMYK row (outside the frames libjpeg may jump over)
};

constexpr int kInkSamples = 4;
constexpr unsigned kFullLevel = 255;

// One CMYK row as libjpeg hands it out into RGB; `inverted` for a file with
// an Adobe marker.
void InkRowToRgb(const unsigned char* ink, uint32_t width, bool inverted, unsigned char* rgb) {
  // What an ink leaves of the light: 255 - ink, or the stored value itself when inverted.
  const auto left = [inverted](unsigned char v) { return inverted ? unsigned(v) : kFullLevel - v; };
  for (uint32_t x = 0; x < width; ++x, ink += kInkSamples, rgb += 3) {
    const unsigned black = left(ink[3]);
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>(black * left(ink[c]) / kFullLevel);
  }
}

int DecodeProtected(jpeg_decompress_struct& info, JumpingError& error, const unsigned char* bytes,
                    size_t size, JpegRead& state) {
  if (setjmp(error.jump)) return 1;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const bool gray = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = gray ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
  Raster& out = *state.out;
  if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0) {
    if (info.density_unit == 1) {
      out.xResolution = info.X_density;
      out.yResolution = info.Y_density;
    } else if (info.density_unit == 2) {
      out.xResolution = info.X_density * kCentimetresPerInch;
      out.yResolution = info.Y_density * kCentimetresPerInch;
    }
  }
  out.format = IFF_JPEG;
  try {
    AllocateRaster(out, info.image_width, info.image_height, 8, gray ? 1 : 3, gray ? PI_MinIsBlack : PI_RGB, 0);
    if (ink) state.inkRow.resize(size_t(info.image_width) * kInkSamples);
  } catch (...) {
    state.error = Image::kErrorTooLarge;
    state.text = L"the JPEG image is larger than the load limit";
    return 0;
  }
  jpeg_start_decompress(&info);
  if (info.output_components != (gray ? 1 : ink ? kInkSamples : 3) || info.output_width != out.width) {
    state.error = Image::kErrorUnsupported;
    state.text = L"unsupported JPEG layout";
    return 0;
  }
  while (info.output_scanline < info.output_height) {
    unsigned char* pixels = out.pixels.get() + size_t(info.output_scanline) * out.byteWidth;
    JSAMPROW row = ink ? state.inkRow.data() : pixels;
    if (jpeg_read_scanlines(&info, &row, 1) == 1 && ink)
      InkRowToRgb(state.inkRow.data(), out.width, info.saw_Adobe_marker, pixels);
  }
  // A truncated stream reads as grey rows after a warning; treat it as damage.
  if (info.err->num_warnings > 0) {
    state.error = Image::kErrorFile;
    state.text = L"truncated or damaged JPEG file";
    return 0;
  }
  jpeg_finish_decompress(&info);
  return 0;
}

int EncodeProtected(jpeg_compress_struct& info, JumpingError& error, const Image& image, int quality,
                    unsigned char** buffer, unsigned long* size) {
  if (setjmp(error.jump)) return 1;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = image.GetImageWidth();
  info.image_height = image.GetImageHeight();
  info.input_components = image.GetSamplesPerPixel();
  info.in_color_space = image.IsGray() ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;
  info.X_density = static_cast<UINT16>(image.GetXResolution() + 0.5f);
  info.Y_density = static_cast<UINT16>(image.GetYResolution() + 0.5f);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.GetRow(info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return 0;
}

}  // namespace

void DecodeJpeg(const unsigned char* bytes, size_t size, Raster& out) {
  jpeg_decompress_struct info{};
  JumpingError error{};
  InstallErrors(error);
  info.err = &error.manager;
  JpegRead state;
  state.out = &out;
  int jumped = DecodeProtected(info, error, bytes, size, state);
  jpeg_destroy_decompress(&info);
  if (jumped) ThrowImageError(Image::kErrorFile, L"truncated or damaged JPEG file");
  if (state.error) ThrowImageError(state.error, state.text);
}

void EncodeJpeg(const Image& image, int quality, std::string& out) {
  out.clear();
  if (!image.GetData()) ThrowImageError(Image::kErrorArgument, L"an empty image cannot be saved");
  if (image.IsBinary()) ThrowImageError(Image::kErrorUnsupported, L"a bitonal image cannot be saved as JPEG");
  jpeg_compress_struct info{};
  JumpingError error{};
  InstallErrors(error);
  info.err = &error.manager;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  int jumped = EncodeProtected(info, error, image, quality, &buffer, &size);
  jpeg_destroy_compress(&info);
  if (!jumped && buffer) out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (jumped) ThrowImageError(Image::kErrorWrite, L"writing the JPEG file failed");
}

}  // namespace Tarn::detail

// Raster: decoded pixels on their way between an image file and an Image.
//
// The codecs decode into one of the three layouts that Image keeps (1-bit
// MinIsWhite, 8-bit gray MinIsBlack, 8-bit RGB) and encode from them. Every
// decoder checks the declared size against the load limit before it
// allocates, and reports a truncated or malformed file as a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tarn/Image.h"

namespace Tarn::detail {

struct Raster {
  std::unique_ptr<unsigned char[]> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t byteWidth = 0;
  uint8_t bitsPerSample = 0;
  uint8_t samplesPerPixel = 0;
  ePhotometricInterpretation photometric = PI_MinIsWhite;
  float xResolution = 0.0f;
  float yResolution = 0.0f;
  eImageFileFormat format = IFF_Unknown;
};

// Tight row length of a layout.
uint32_t RowBytes(uint32_t width, uint32_t bitsPerPixel);
// Row length padded to a multiple of four bytes (the rows of image records,
// bitmaps and the PDF library's page images).
uint32_t PaddedRowBytes(uint32_t width, uint32_t bitsPerPixel);

// The pixel bytes that one document load may still decode. While a budget
// is open on the thread, all images decoded on it count against one load
// limit together: each allocation is bounded by what is left, and each image
// kept by the document is charged with ChargeDocumentPixels.
class DocumentLoadBudget {
 public:
  DocumentLoadBudget();
  ~DocumentLoadBudget();
  DocumentLoadBudget(const DocumentLoadBudget&) = delete;
  DocumentLoadBudget& operator=(const DocumentLoadBudget&) = delete;

 private:
  friend uint64_t EffectiveLoadLimit();
  friend void ChargeDocumentPixels(uint64_t bytes);
  uint64_t remaining_;
  DocumentLoadBudget* outer_;
};

// The load limit, lowered to what the open document budget has left.
uint64_t EffectiveLoadLimit();
// Takes the bytes from the open budget (nothing without one); throws
// ImageException (too large) when they exceed what is left.
void ChargeDocumentPixels(uint64_t bytes);

// Throws ImageException (too large) when a width x height image of the given
// bits per pixel exceeds the side limit or the load limit (as lowered by an
// open document budget), or is empty (malformed); otherwise allocates the
// raster, filled with `fill`, with rows of `bytesPerRow` bytes (tight when
// that is 0 or shorter).
void AllocateRaster(Raster& raster, uint32_t width, uint32_t height, uint8_t bitsPerSample,
                    uint8_t samplesPerPixel, ePhotometricInterpretation photometric,
                    unsigned char fill, uint32_t bytesPerRow = 0);

// Brings a 1-bit MinIsBlack raster into MinIsWhite by inverting its bits.
void InvertBits(Raster& raster);

[[noreturn]] void ThrowImageError(int32_t id, const std::wstring& text);

eImageFileFormat SniffFormat(const unsigned char* bytes, size_t size);

// Decoders: `page` is the TIFF directory; the others only have page 0.
void DecodeTiff(const unsigned char* bytes, size_t size, int32_t page, Raster& out);
int32_t CountTiffPages(const unsigned char* bytes, size_t size);
void DecodePng(const unsigned char* bytes, size_t size, Raster& out);
void DecodeJpeg(const unsigned char* bytes, size_t size, Raster& out);
void DecodeBmp(const unsigned char* bytes, size_t size, Raster& out);

// Encoders write the whole file into `out`.
void EncodeTiffPages(const Image* const* pages, size_t count, std::string& out);
void EncodePng(const Image& image, std::string& out);
void EncodeJpeg(const Image& image, int quality, std::string& out);

// JPEG quality used by Save: a good quality for scanned documents.
constexpr int kJpegQuality = 90;

}  // namespace Tarn::detail

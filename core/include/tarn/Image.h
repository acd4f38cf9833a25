// Image: the raster image of a document page, reference counted.
//
// Pixel layouts (rows top to bottom; GetByteWidth() gives the row length,
// which is the tight one unless SetupImage was given rows padded to four
// bytes; padding bytes start white and carry no pixels):
//   bitonal  1 bit per sample, 1 sample, most significant bit first,
//            photometric MinIsWhite: a set bit is black;
//   gray     8 bits, 1 sample, MinIsBlack: 0 black, 255 white;
//   colour   8 bits, 3 samples (R, G, B) interleaved, photometric RGB.
// Files are brought into one of these three layouts when they are loaded
// (palette, 16-bit, CMYK, YCbCr and tiled TIFFs go through libtiff's RGBA
// reader; a MinIsBlack bitonal page is inverted into MinIsWhite).
//
// Files: TIFF (multi-page, CCITT G4 for bitonal pages, LZW otherwise), PNG,
// JPEG and uncompressed BMP (reading only). A file is refused with
// ImageException when it is truncated or malformed, of an unsupported kind,
// or larger than the load limit (see SetLoadLimit).
//
// The copy constructor and assignment copy every member, the pixel pointer
// included: a copy shares the source's pixels and never frees them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

enum ePhotometricInterpretation : int32_t {
  PI_MinIsWhite = 0,
  PI_MinIsBlack = 1,
  PI_RGB = 2,
  PI_Palette = 3,
  PI_YCbCr = 4,
};

enum eImageFileFormat : int32_t {
  IFF_Unknown = 0,
  IFF_TIFF = 1,
  IFF_PNG = 2,
  IFF_JPEG = 3,
  IFF_BMP = 4,
};

enum ePlanarConfig : int32_t {
  PC_Contiguous = 0,
  PC_Separate = 1,
};

// Turns of an image: 1 a quarter turn to the right (clockwise as seen on
// screen), 2 a quarter turn to the left, 3 half a turn.
enum eRotationInfo : int32_t {
  RI_None = 0,
  RI_Right90 = 1,
  RI_Left90 = 2,
  RI_180 = 3,
};

class TARN_EXPORT Image {
 public:
  // Error ids of the ImageException that image operations throw.
  static constexpr int32_t kErrorFile = 101;         // missing, unreadable or malformed file
  static constexpr int32_t kErrorUnsupported = 102;  // a kind of file or pixel layout not handled
  static constexpr int32_t kErrorArgument = 103;     // an image or rectangle that cannot be used
  static constexpr int32_t kErrorTooLarge = 104;     // larger than the load limit
  static constexpr int32_t kErrorWrite = 105;        // a file could not be written

  // Default load limit: 1 GiB of pixel data, above an A4 colour page at
  // 1200 dpi (about 420 MiB); sides are limited to kMaxSide pixels.
  static constexpr uint64_t kDefaultLoadLimit = uint64_t(1) << 30;
  static constexpr uint32_t kMaxSide = 100000;

  static Image* Create();
  int32_t AddRefCount();
  int32_t Release();

  Image(const Image& other);
  Image& operator=(const Image& other);

  // A new image with its own copy of the pixels (copyPixels true) or with
  // the same layout and white pixels (false).
  Image* Clone(bool copyPixels) const;

  // Loads page `page` (0-based; TIFF only, other formats have one page) of
  // the file at a Windows-style or native path.
  void Load(const std::wstring& path, int32_t page = 0);
  void LoadFromMemory(const void* bytes, size_t size, int32_t page = 0);
  // Number of pages of an image file (TIFF directories; 1 for the others).
  static int32_t GetPageCountOfFile(const std::wstring& path);

  // Saves in the format of the file name's extension (.tif/.tiff, .png,
  // .jpg/.jpeg); bitonal TIFF pages are CCITT G4, the others LZW.
  void Save(const std::wstring& path) const;
  void Save(const std::wstring& path, eImageFileFormat format) const;
  // Writes several pages into one TIFF file, in order.
  static void SaveTiffPages(const std::wstring& path, const std::vector<const Image*>& pages);

  // Allocates white pixels for the given layout; bytesPerRow 0 means the
  // tight row length, and the only other lengths taken are the tight one and
  // the one padded to a multiple of four bytes. Only the three layouts above
  // are accepted.
  void SetupImage(uint32_t width, uint32_t height, uint32_t bytesPerRow, uint8_t bitsPerSample,
                  uint8_t samplesPerPixel, float xResolution, float yResolution,
                  ePhotometricInterpretation photometric, eImageFileFormat fileFormat,
                  ePlanarConfig planarConfig, bool clear = true);
  void CreateBinaryImage(uint32_t width, uint32_t height, float xResolution, float yResolution);
  void CreateGrayImage(uint32_t width, uint32_t height, float xResolution, float yResolution);
  void CreateColorImage(uint32_t width, uint32_t height, float xResolution, float yResolution);

  // Copies a width x height rectangle from (sourceLeft, sourceTop) of the
  // source into (left, top) of this image; both images must have the same
  // layout. CopyRect refuses a rectangle that leaves either image;
  // CopyRectSafe clips it to both and, when fillWhite is set, paints the
  // part of the target rectangle that has no source pixels white.
  void CopyRect(const Image* source, int32_t sourceLeft, int32_t sourceTop, int32_t left,
                int32_t top, int32_t width, int32_t height);
  void CopyRectSafe(const Image* source, int32_t sourceLeft, int32_t sourceTop, int32_t left,
                    int32_t top, int32_t width, int32_t height, bool fillWhite);
  // Paints the rectangle white (clipped to the image).
  void EraseRect(int32_t left, int32_t top, int32_t width, int32_t height);
  // Bitonal: 1 for black, 0 for white; gray: 0-255; colour: 0xRRGGBB.
  // A point outside the image throws ImageException.
  int32_t GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, int32_t value);
  void Invert();
  // Turns the image in place; the size and the resolutions are exchanged
  // for quarter turns.
  void RotateImage(eRotationInfo rotation);
  // A threshold binarization (luminance below 128 is black), kept under its
  // historical name.
  void BinarizeWithNivra();

  bool IsBinary() const;
  bool IsGray() const;
  bool IsColor() const;

  // Limit on the pixel bytes of a loaded file, process-wide. A document
  // file's stored page images count against it together: a document whose
  // images need more is refused as a whole (XDocument::LoadFromMemory).
  static void SetLoadLimit(uint64_t bytes);
  static uint64_t GetLoadLimit();

  unsigned char* GetData() { return data_; }
  const unsigned char* GetData() const { return data_; }
  uint32_t GetImageWidth() const { return width_; }
  uint32_t GetImageHeight() const { return height_; }
  uint32_t GetByteWidth() const { return byteWidth_; }
  uint8_t GetBitsPerSample() const { return bitsPerSample_; }
  uint8_t GetSamplesPerPixel() const { return samplesPerPixel_; }
  ePhotometricInterpretation GetPhotometricInterpretation() const { return photometric_; }
  eImageFileFormat GetImageFileFormat() const { return fileFormat_; }
  ePlanarConfig GetPlanarConfig() const { return planarConfig_; }
  float GetXResolution() const { return xResolution_; }
  float GetYResolution() const { return yResolution_; }
  int32_t GetImageByteSize() const { return imageByteSize_; }
  void SetScalingFlags(int32_t flags) { scalingFlags_ = flags; }
  std::wstring GetFileName() const { return fileName_; }

  // Resolutions may be corrected by their owner (for example after a scan).
  void SetResolution(float x, float y) {
    xResolution_ = x;
    yResolution_ = y;
  }
  unsigned char* GetRow(uint32_t y) { return data_ + size_t(y) * byteWidth_; }
  const unsigned char* GetRow(uint32_t y) const { return data_ + size_t(y) * byteWidth_; }

 protected:
  Image();
  ~Image();

 private:
  void FreePixels();
  // Takes over a buffer of the given layout (allocated with new[]).
  void Adopt(unsigned char* pixels, uint32_t width, uint32_t height, uint32_t bytesPerRow,
             uint8_t bitsPerSample, uint8_t samplesPerPixel, ePhotometricInterpretation photometric);
  void CheckSameLayout(const Image* source) const;
  friend struct ImageAccess;

  unsigned char* data_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t byteWidth_ = 0;
  uint8_t bitsPerSample_ = 0;
  uint8_t samplesPerPixel_ = 0;
  ePhotometricInterpretation photometric_ = PI_MinIsWhite;
  eImageFileFormat fileFormat_ = IFF_Unknown;
  ePlanarConfig planarConfig_ = PC_Contiguous;
  float xResolution_ = 0.0f;
  float yResolution_ = 0.0f;
  int32_t imageByteSize_ = 0;
  int32_t scalingFlags_ = 0;
  int32_t reserved_ = 0;
  std::wstring fileName_;
  // The host's own state: the reference count and whether this object
  // allocated the pixels (a copy shares them and does not).
  std::atomic<int32_t> refCount_{0};
  bool ownsData_ = false;
};

}  // namespace Tarn

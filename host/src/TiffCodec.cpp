// TIFF reading and writing through libtiff, on memory buffers.
//
// Reading: strip-organised 1-bit, 8-bit gray and 8-bit RGB (contiguous)
// pages are read row by row, whatever their compression (G4, LZW, ...);
// every other page (tiled, palette, 16-bit, separate planes, CMYK, YCbCr)
// goes through TIFFReadRGBAImageOriented and becomes RGB, or gray when the
// page has one sample. libtiff's messages are kept out of stderr through
// per-handle handlers, and its own allocations are capped by the load limit.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "internal/Raster.h"

namespace Tarn::detail {
namespace {

// Moves TIFF pages between memory buffers and Raster or Image objects by giving libtiff callbacks
// that work on one cursor over the bytes. A reader sets readBytes and size, a writer sets
// writeBytes, and the callbacks tell the two modes apart by which pointer is set. TiffHandle opens
// the stream and gathers reported errors in a flag, which the row loops test beside libtiff's
// return values. DecodeTiff selects the page, checks its strips, then takes the direct row path or
// the RGBA path. The cursor and its buffer must outlive the handle, because closing a written file
// can still call back into them.
struct MemoryFile {
  const unsigned char* readBytes = nullptr;  // reading
  std::string* writeBytes = nullptr;         // writing
  size_t size = 0;
  size_t position = 0;
};

// Copies what is left when less than count remains, and returns 0 at the end, so libtiff sees a
// short read instead of bytes beyond the buffer.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (count <= 0 || file->position >= file->size) return 0;
  size_t n = std::min(size_t(count), file->size - file->position);
  // While writing, libtiff may read back what it wrote, so the string serves as the source. Its
  // pointer is fetched on each call because a resize in WriteProc can move the data.
  const unsigned char* source =
      file->readBytes ? file->readBytes : reinterpret_cast<const unsigned char*>(file->writeBytes->data());
  std::memcpy(buffer, source + file->position, n);
  file->position += n;
  return tmsize_t(n);
}

// Returns -1 for a read-only stream, which libtiff takes as a failed write.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (!file->writeBytes || count < 0) return -1;
  size_t end = file->position + size_t(count);
  // Writes may overwrite earlier bytes or start past the end; resize fills a gap with zeros. With
  // 8 bytes stored, position 10 and count 4, the string grows to 14 and bytes 8 and 9 are zero.
  if (end > file->writeBytes->size()) file->writeBytes->resize(end);
  std::memcpy(file->writeBytes->data() + file->position, buffer, size_t(count));
  file->position = end;
  file->size = std::max(file->size, end);
  return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  // The offset is unsigned, so a backward seek arrives as a wrapped value and the addition wraps
  // back to the right place.
  uint64_t target = base + offset;
  // A reader is held at the end: seeking to 150 in 100 bytes gives 100, and the next read returns
  // 0. A writer may go past the end, since WriteProc fills the gap.
  if (file->readBytes && target > file->size) target = file->size;
  file->position = size_t(target);
  return target;
}

// The buffers belong to the caller, so there is nothing to close.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// Returning 0 says that mapping is not available, which makes libtiff fetch its data through
// ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int QuietHandler(TIFF*, void* userData, const char*, const char*, va_list) {
  if (userData) *static_cast<bool*>(userData) = true;
  // A nonzero result marks the message as handled, so libtiff does not pass it on to its global
  // handler.
  return 1;
}
// Warnings stay quiet too, but one about an I/O error means that tag data
// lies past the end of a cut file: that counts as a failure.
int QuietWarning(TIFF*, void* userData, const char*, const char* format, va_list arguments) {
  char message[512];
  // Longer messages are cut to 511 characters and still end in a null, so the search below stays
  // within the array.
  std::vsnprintf(message, sizeof message, format, arguments);
  if (userData && std::strstr(message, "IO error")) *static_cast<bool*>(userData) = true;
  return 1;
}

// Owns an open TIFF handle with quiet handlers.
class TiffHandle {
 public:
  TiffHandle(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Handlers go in through the open options, not after opening, so errors found while the first
    // directory is read are caught as well. libtiff keeps the address of failed_, so the object
    // must stay where it is; copying is deleted for that reason and to avoid closing twice.
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, &failed_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietWarning, &failed_);
    uint64_t limit = Image::GetLoadLimit();
    // The limit is unsigned, so it is capped before the cast to keep it from turning negative.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::min<uint64_t>(limit, INT64_MAX)));
    tiff_ = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                              SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
  }
  ~TiffHandle() {
    if (tiff_) TIFFClose(tiff_);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  TIFF* get() const { return tiff_; }
  // The flag is not reset, so an error from any earlier call on this handle still counts.
  bool failed() const { return failed_; }

 private:
  TIFF* tiff_ = nullptr;
  bool failed_ = false;
};

void ReadResolution(TIFF* tiff, Raster& out) {
  float x = 0.0f, y = 0.0f;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x)) x = 0.0f;
  // A missing vertical resolution takes the horizontal one, before unit conversion, so that both
  // are scaled alike.
  if (!TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) y = x;
  // Results are in dots per inch: 100 dots per centimetre become 254. Values without an absolute
  // unit are kept as they stand.
  if (unit == RESUNIT_CENTIMETER) {
    x *= 2.54f;
    y *= 2.54f;
  }
  if (!(x >= 0.0f && x < 1.0e6f)) x = 0.0f;  // also catches NaN
  if (!(y >= 0.0f && y < 1.0e6f)) y = 0.0f;
  out.xResolution = x;
  out.yResolution = y;
}

void ReadRows(TIFF* tiff, const TiffHandle& handle, Raster& out) {
  tmsize_t scanline = TIFFScanlineSize(tiff);
  // Each copy below takes byteWidth bytes from the row buffer, so a shorter libtiff scanline would
  // be read past its end.
  if (scanline <= 0 || uint64_t(scanline) < out.byteWidth) ThrowImageError(Image::kErrorFile, L"bad TIFF rows");
  std::vector<unsigned char> row(static_cast<size_t>(scanline));
  // Rows are read in ascending order because compressed strips decode sequentially.
  for (uint32_t y = 0; y < out.height; ++y) {
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0 || handle.failed())
      ThrowImageError(Image::kErrorFile, L"truncated or damaged TIFF page");
    std::memcpy(out.pixels.get() + size_t(y) * out.byteWidth, row.data(), out.byteWidth);
  }
}

void ReadThroughRgba(TIFF* tiff, const TiffHandle& handle, uint16_t samples, Raster& out) {
  char message[1024];
  // libtiff writes its reason into this buffer and requires room for 1024 characters.
  if (!TIFFRGBAImageOK(tiff, message)) ThrowImageError(Image::kErrorUnsupported, L"unsupported TIFF page");
  bool gray = samples == 1;
  // The RGBA buffer takes four bytes a pixel; check it against the limit too.
  Raster probe;
  AllocateRaster(probe, out.width, out.height, 8, 4, PI_RGB, 0);
  AllocateRaster(out, out.width, out.height, 8, gray ? 1 : 3, gray ? PI_MinIsBlack : PI_RGB, 0);
  auto* rgba = reinterpret_cast<uint32_t*>(probe.pixels.get());
  // The last argument lets libtiff carry on after a decoding error, so the handle's flag is needed
  // to notice a partly filled page. The requested orientation puts the top row first, as the loop
  // below expects.
  if (!TIFFReadRGBAImageOriented(tiff, out.width, out.height, rgba, ORIENTATION_TOPLEFT, 0) ||
      handle.failed())
    ThrowImageError(Image::kErrorFile, L"truncated or damaged TIFF page");
  for (uint32_t y = 0; y < out.height; ++y) {
    unsigned char* target = out.pixels.get() + size_t(y) * out.byteWidth;
    const uint32_t* source = rgba + size_t(y) * out.width;
    for (uint32_t x = 0; x < out.width; ++x) {
      uint32_t p = source[x];
      // A one-sample page takes the red byte alone; other pages take three bytes and drop alpha.
      // Pixel 2 of an RGB row goes to bytes 6, 7 and 8.
      if (gray) {
        target[x] = static_cast<unsigned char>(TIFFGetR(p));
      } else {
        target[3 * x] = static_cast<unsigned char>(TIFFGetR(p));
        target[3 * x + 1] = static_cast<unsigned char>(TIFFGetG(p));
        target[3 * x + 2] = static_cast<unsigned char>(TIFFGetB(p));
      }
    }
  }
}

// Whether every strip or tile of the page lies inside the file, so that a
// cut file is refused rather than read with missing rows.
bool StripsInside(TIFF* tiff, size_t fileSize) {
  uint32_t count = TIFFNumberOfStrips(tiff);
  if (TIFFIsTiled(tiff)) count = TIFFNumberOfTiles(tiff);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t offset = TIFFGetStrileOffset(tiff, i);
    uint64_t bytes = TIFFGetStrileByteCount(tiff, i);
    // The offset is tested first so that the subtraction cannot wrap, and subtracting avoids an
    // overflowing sum. In a 1000-byte file, offset 900 with 200 bytes fails because 200 exceeds
    // the remaining 100.
    if (offset > fileSize || bytes > fileSize - offset) return false;
  }
  return true;
}

}  // namespace

int32_t CountTiffPages(const unsigned char* bytes, size_t size) {
  MemoryFile file{bytes, nullptr, size, 0};
  TiffHandle handle(file, "rm");
  if (!handle.get()) ThrowImageError(Image::kErrorFile, L"not a readable TIFF file");
  // Bounded so that a directory loop cannot keep us busy.
  constexpr int32_t kMaxPages = 65535;
  // Opening has already read the first directory, so counting starts at 1; two more successful
  // reads give 3.
  int32_t count = 1;
  while (count < kMaxPages && TIFFReadDirectory(handle.get())) ++count;
  return count;
}

void DecodeTiff(const unsigned char* bytes, size_t size, int32_t page, Raster& out) {
  MemoryFile file{bytes, nullptr, size, 0};
  TiffHandle handle(file, "rm");
  TIFF* tiff = handle.get();
  if (!tiff) ThrowImageError(Image::kErrorFile, L"not a readable TIFF file");
  // Pages count from zero. The range is tested before the cast, which would turn a negative page
  // into a large directory number.
  if (page < 0 || page > 65535 || !TIFFSetDirectory(tiff, tdir_t(page)))
    ThrowImageError(Image::kErrorArgument, L"the TIFF file has no such page");
  if (handle.failed() || !StripsInside(tiff, size)) ThrowImageError(Image::kErrorFile, L"truncated or damaged TIFF page");
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
    ThrowImageError(Image::kErrorFile, L"TIFF page without a size");
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  // Without a photometric tag, three or more samples are taken as RGB and fewer as min-is-white.
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  out.width = width;
  out.height = height;
  ReadResolution(tiff, out);
  out.format = IFF_TIFF;

  bool strips = !TIFFIsTiled(tiff);
  // With one sample there is a single plane, so separate planes have the same layout as contiguous
  // ones.
  bool contiguous = planar == PLANARCONFIG_CONTIG || samples == 1;
  bool bilevel = bits == 1 && samples == 1 &&
                 (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  bool gray = bits == 8 && samples == 1 &&
              (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  bool rgb = bits == 8 && samples == 3 && photometric == PHOTOMETRIC_RGB;
  if (strips && contiguous && (bilevel || gray || rgb)) {
    if (bilevel) {
      AllocateRaster(out, width, height, 1, 1, PI_MinIsWhite, 0);
    } else if (gray) {
      AllocateRaster(out, width, height, 8, 1, PI_MinIsBlack, 0);
    } else {
      AllocateRaster(out, width, height, 8, 3, PI_RGB, 0);
    }
    ReadRows(tiff, handle, out);
    // Bilevel rasters are kept as min-is-white and gray ones as min-is-black, so a page stored the
    // other way round is inverted after reading. Gray 0 in a min-is-white page becomes 255.
    if (bilevel && photometric == PHOTOMETRIC_MINISBLACK) InvertBits(out);
    if (gray && photometric == PHOTOMETRIC_MINISWHITE) {
      size_t n = size_t(out.byteWidth) * out.height;
      for (size_t i = 0; i < n; ++i) out.pixels[i] = static_cast<unsigned char>(255 - out.pixels[i]);
    }
    return;
  }
  ReadThroughRgba(tiff, handle, samples, out);
}

void EncodeTiffPages(const Image* const* pages, size_t count, std::string& out) {
  // The cursor starts with size 0, so the string has to be empty too.
  out.clear();
  MemoryFile file{nullptr, &out, 0, 0};
  TiffHandle handle(file, "w");
  TIFF* tiff = handle.get();
  if (!tiff) ThrowImageError(Image::kErrorWrite, L"cannot start a TIFF file");
  for (size_t p = 0; p < count; ++p) {
    const Image& image = *pages[p];
    if (!image.GetData()) ThrowImageError(Image::kErrorArgument, L"an empty image cannot be saved");
    bool bilevel = image.IsBinary();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.GetImageWidth());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.GetImageHeight());
    // TIFFSetField is variadic and does not convert its arguments, so each value must be passed in
    // the type its tag expects.
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(image.GetBitsPerSample()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(image.GetSamplesPerPixel()));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 bilevel ? PHOTOMETRIC_MINISWHITE : image.IsGray() ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // Group 4 coding handles 1-bit data alone, so gray and colour pages use LZW; both are
    // lossless.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, image.GetXResolution());
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, image.GetYResolution());
    // The whole page becomes one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, image.GetImageHeight());
    if (count > 1) {
      TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(p), uint16_t(count));
    }
    // libtiff may alter the buffer it is given while encoding, so rows are copied out of the const
    // image first.
    std::vector<unsigned char> row(image.GetByteWidth());
    for (uint32_t y = 0; y < image.GetImageHeight(); ++y) {
      std::memcpy(row.data(), image.GetRow(y), row.size());
      if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0 || handle.failed())
        ThrowImageError(Image::kErrorWrite, L"writing a TIFF page failed");
    }
    // This finishes the page and starts an empty directory, which is why the loop sets every tag
    // again for each page.
    if (!TIFFWriteDirectory(tiff)) ThrowImageError(Image::kErrorWrite, L"writing a TIFF page failed");
  }
}

}  // namespace Tarn::detail

// Page-at-a-time TIFF files of the pageprep tool; see TiffStream.h.
#include "TiffStream.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pageprep/PageImages.h"

namespace pageprep_tool {
namespace {

// Reads and writes TIFF files through libtiff one page at a time, so that memory follows the page
// and not the file. The reader counts the pages on opening; read_next then selects one, works out
// its layout, allocates the record and fills it row by row or through libtiff's RGBA conversion.
// The writer collects pages in a ".part" file that only finish gives its final name. Both hand
// libtiff a pointer to their reason_ string, in which its first error message waits until take
// fetches it for the caller.
constexpr int kReasonSize = 512;

// libtiff's errors go into the reason of the file that raised them instead
// of onto the terminal; warnings stay quiet.
int keep_reason(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
  char message[kReasonSize];
  std::vsnprintf(message, sizeof message, format, arguments);
  auto* reason = static_cast<std::string*>(user_data);
  if (reason->empty()) *reason = message;
  return 1;
}
int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's "m" leaves the file unmapped.
constexpr char kReadUnmapped[] = "rm";

// The reason string is written to for as long as the handle is open, so it must outlive the handle
// and stay at its address. libtiff copies the options, which may therefore be freed right after
// the open. Null means the open failed.
TIFF* open_tiff(const std::string& path, const char* mode, std::string* reason, uint64_t max_bytes) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, keep_reason, reason);
  TIFFOpenOptionsSetWarningHandlerExtR(options, ignore_warning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(max_bytes));
  TIFF* tiff = TIFFOpenExt(path.c_str(), mode, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// Clearing the string matters as much as returning it: keep_reason stores nothing while an old
// message is still there.
std::string take(std::string* reason, const char* fallback) {
  std::string text = reason->empty() ? fallback : *reason;
  reason->clear();
  return text;
}

// The values stand for tags a page does not have; a size left at 0 makes read_next report the page
// as damaged.
struct PageLayout {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  float x_res = 0, y_res = 0;
  uint16_t unit = RESUNIT_INCH;
};

PageLayout layout_of(TIFF* tiff) {
  PageLayout l;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
  // libtiff has no default for the photometric tag, so its absence is handled here.
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &l.x_res);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &l.y_res);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &l.unit);
  return l;
}

// A resolution of 118.11 per centimetre becomes 118.11 * 2.54 = 300 per inch. Any unit but the
// centimetre is taken as inches.
double per_inch(float resolution, uint16_t unit) {
  constexpr double kCentimetresPerInch = 2.54;
  return unit == RESUNIT_CENTIMETER ? resolution * kCentimetresPerInch : resolution;
}

// Strip pages of these layouts are read row by row; the rest through RGBA.
bool row_readable(TIFF* tiff, const PageLayout& l) {
  if (TIFFIsTiled(tiff) || l.planar != PLANARCONFIG_CONTIG) return false;
  const bool grey = l.samples == 1 && (l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK);
  if (grey && (l.bits == 1 || l.bits == 8)) return true;
  return l.samples == 3 && l.bits == 8 && l.photometric == PHOTOMETRIC_RGB;
}

bool read_rows(TIFF* tiff, const PageLayout& l, image_record* record, std::string* reason) {
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
  const bool white_is_zero = l.photometric == PHOTOMETRIC_MINISWHITE;
  // One-bit rows are rounded up to whole bytes: a width of 1275 takes (1275 + 7) / 8 = 160.
  const size_t bytes = l.bits == 1 ? (l.width + 7) / 8 : size_t{l.width} * l.samples;
  if (row.size() < bytes) {
    *reason = "rows shorter than the page";
    return false;
  }
  for (uint32_t y = 0; y < l.height; ++y) {
    // The rows are asked for from the top down, as compressed strips can only be decoded in
    // sequence.
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
      *reason = take(reason, "a strip cannot be read");
      return false;
    }
    uint8_t* out = record->rows[y];
    if (l.samples == 1) {
      // The library's 1-bit and grey pixels are white-is-high.
      for (size_t i = 0; i < bytes; ++i) out[i] = white_is_zero ? static_cast<uint8_t>(~row[i]) : row[i];
    } else {
      for (uint32_t x = 0; x < l.width; ++x) {
        // The file's red, green, blue becomes blue, green, red in the record.
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    }
  }
  return true;
}

bool read_rgba(TIFF* tiff, const PageLayout& l, image_record* record, std::string* reason) {
  std::vector<uint32_t> raster(size_t{l.width} * l.height);
  // The top-left orientation puts the first row at the start of the raster, which the row offsets
  // below rely on; libtiff's plain RGBA call delivers the bottom row first.
  if (!TIFFReadRGBAImageOriented(tiff, l.width, l.height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    *reason = take(reason, "the pixels cannot be decoded");
    return false;
  }
  for (uint32_t y = 0; y < l.height; ++y) {
    uint8_t* out = record->rows[y];
    const uint32_t* in = raster.data() + size_t{y} * l.width;
    for (uint32_t x = 0; x < l.width; ++x) {
      out[3 * x] = static_cast<uint8_t>(TIFFGetB(in[x]));
      out[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
      out[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(in[x]));
    }
  }
  return true;
}

}  // namespace

TiffPageReader::~TiffPageReader() {
  if (tiff_ != nullptr) TIFFClose(tiff_);
}

bool TiffPageReader::open(const std::string& path, std::string* error) {
  reason_.clear();
  // Read through the file, not a mapping of it: every page of a mapped file
  // that has been decoded stays resident, so that a worker of a long TIFF
  // would grow by the whole file's size.
  tiff_ = open_tiff(path, kReadUnmapped, &reason_, max_page_bytes_);
  if (tiff_ == nullptr) {
    *error = take(&reason_, "not a TIFF file");
    return false;
  }
  // Counting the pages walks the chain of their links: an error on the way
  // means that the chain breaks off after the pages counted.
  count_ = static_cast<int32_t>(TIFFNumberOfDirectories(tiff_));
  if (!reason_.empty()) {
    broken_ = "the file ends early or is damaged here; the pages from here on are lost (" + take(&reason_, "") + ")";
  }
  // A broken chain is no failure as long as one page was counted: those pages can still be read,
  // and read_next reports the loss after them.
  if (count_ < 1) {
    *error = broken_.empty() ? "no pages" : broken_;
    return false;
  }
  return true;
}

TiffPageReader::Next TiffPageReader::read_next(image_record* record, std::string* error) {
  *record = image_record{};
  // Reports the lost rest exactly once. With count_ = 3 the pages 0 to 2 come first, next_ = 3
  // gives the damage report and moves to 4, and the calls after that give kEnd.
  if (next_ == count_ && !broken_.empty()) {
    ++next_;
    *error = broken_;
    return Next::kDamaged;
  }
  if (next_ >= count_) return Next::kEnd;
  // The position moves on before the page is read, so after a damaged page the next call continues
  // with the following one.
  const int32_t page = next_++;
  reason_.clear();
  if (!TIFFSetDirectory(tiff_, static_cast<tdir_t>(page))) {
    *error = take(&reason_, "its directory cannot be read");
    return Next::kDamaged;
  }
  const PageLayout l = layout_of(tiff_);
  const bool rows = row_readable(tiff_, l);
  const int32_t bits = rows ? l.bits * l.samples : 24;
  // Computed in 64 bits, because a page of 40000 x 40000 pixels at 24 bits needs 4.8 billion
  // bytes, more than 32 bits can hold. A bilevel page of 1275 x 1650 needs 160 * 1650 = 264000.
  const uint64_t pixel_bytes = (bits == 1 ? (uint64_t{l.width} + 7) / 8 : uint64_t{l.width} * (bits / 8)) * l.height;
  // The size is checked before new_record allocates, so the dimensions a file claims cannot ask
  // for more than the limit. A failed allocation is reported as too large as well.
  if (l.width == 0 || l.height == 0 || pixel_bytes > max_page_bytes_ ||
      !new_record(static_cast<int32_t>(l.width), static_cast<int32_t>(l.height), bits, bits / 8 > 0 ? bits / 8 : 1,
                  record)) {
    *error = l.width == 0 || l.height == 0 ? "it has no pixels" : "it is too large to read";
    return Next::kDamaged;
  }
  record->x_dpi = dpi_from_resolution(per_inch(l.x_res, l.unit));
  record->y_dpi = dpi_from_resolution(per_inch(l.y_res, l.unit));
  const bool read = rows ? read_rows(tiff_, l, record, &reason_) : read_rgba(tiff_, l, record, &reason_);
  if (!read) {
    *error = take(&reason_, "its pixels cannot be read");
    free_record(record);
    return Next::kDamaged;
  }
  return Next::kPage;
}

TiffPageWriter::~TiffPageWriter() { discard(); }

// Drops an unfinished file: the handle is closed first, then the partial file is removed. After
// finish the handle is null, so the destructor's call leaves the finished result alone.
void TiffPageWriter::discard() {
  if (tiff_ == nullptr) return;
  TIFFClose(tiff_);
  tiff_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(path_ + ".part", ignored);
}

bool TiffPageWriter::open(const std::string& path, std::string* error) {
  path_ = path;
  reason_.clear();
  // The pages go to a neighbouring ".part" file, so an interrupted run leaves no half-written file
  // under the final name.
  tiff_ = open_tiff(path + ".part", "w", &reason_, kMaxTiffPageBytes);
  if (tiff_ == nullptr) *error = take(&reason_, "the file cannot be created");
  return tiff_ != nullptr;
}

bool TiffPageWriter::write(const image_record& page, std::string* error) {
  const int32_t bits = page.bits_per_pixel;
  const bool bilevel = bits == 1;
  const uint16_t samples = bits <= 8 ? 1 : 3;
  TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
  TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
  TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bilevel ? 1 : 8));
  TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC,
               bilevel ? PHOTOMETRIC_MINISWHITE : samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  // CCITT Group 4 codes bilevel images only, so grey and colour pages take LZW.
  TIFFSetField(tiff_, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
  TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(page.x_dpi));
  TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(page.y_dpi));
  TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height));
  TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  const size_t bytes = bilevel ? (static_cast<size_t>(page.width) + 7) / 8 : static_cast<size_t>(page.width) * samples;
  std::vector<uint8_t> row(bytes);
  // The distance between pixels comes from the record, not from the three samples written: with 4
  // bytes per pixel, pixel 2 is read from bytes 8 to 10 and byte 11 is left out.
  const int32_t step = page.samples_per_pixel;
  for (int32_t y = 0; y < page.height; ++y) {
    const uint8_t* in = page.rows[y];
    if (bilevel) {
      // The library's set bit is white, the file's black.
      for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~in[i]);
      // Clears the padding bits behind the last pixel, which the inversion may have set. A width
      // of 1275 leaves 1275 % 8 = 3 pixels in the last byte, so the mask 0xFF << 5 keeps its top
      // three bits (0xE0).
      if (page.width % 8 != 0) row[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - page.width % 8));
    } else if (samples == 1) {
      std::memcpy(row.data(), in, bytes);
    } else {
      for (int32_t x = 0; x < page.width; ++x) {
        row[3 * x] = in[step * x + 2];
        row[3 * x + 1] = in[step * x + 1];
        row[3 * x + 2] = in[step * x];
      }
    }
    if (TIFFWriteScanline(tiff_, row.data(), static_cast<uint32_t>(y), 0) < 0) {
      *error = take(&reason_, "writing a row failed");
      return false;
    }
  }
  // Closes the current page and makes the next row begin a new one; written_ therefore counts
  // complete pages only.
  if (!TIFFWriteDirectory(tiff_)) {
    *error = take(&reason_, "writing the page failed");
    return false;
  }
  ++written_;
  return true;
}

// The file is closed before the rename, so that everything libtiff still holds is written by the
// time the final name appears. An existing file of that name is replaced.
bool TiffPageWriter::finish(std::string* error) {
  if (tiff_ == nullptr) return false;
  TIFFClose(tiff_);
  tiff_ = nullptr;
  std::error_code failure;
  std::filesystem::rename(path_ + ".part", path_, failure);
  if (failure) {
    *error = failure.message();
    // The message has been taken from failure by now, because this call overwrites it.
    std::filesystem::remove(path_ + ".part", failure);
    return false;
  }
  return true;
}

}  // namespace pageprep_tool

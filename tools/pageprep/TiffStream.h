// Multi-page TIFF files read and written one page at a time, so that the
// memory a file needs is that of one page whatever its page count.
//
// The reader walks the file's pages in order; a page whose directory or
// pixels cannot be read is reported by its number with libtiff's reason and
// the walk goes on with the next page. A file whose chain of pages breaks off
// (cut short, or a page's link pointing past its end) is read as far as the
// chain goes, and the first page that cannot be reached is reported as
// damaged once more, after the last page read, so that the lost pages are
// never passed over in silence. Strip images of 1-bit, 8-bit grey and
// 8-bit RGB pixels are read row by row; every other layout (tiles, palettes,
// 16-bit samples, separate planes, YCbCr) through libtiff's RGBA reader as
// colour. Records come out in the library's layout (set bit white; blue,
// green, red; rows padded to 4 bytes); a page without a resolution is taken
// as kDefaultDpi.
//
// The writer appends one page per call (bitonal pages as CCITT G4, grey and
// colour with LZW) into "<path>.part" and renames it to the path when the
// file is finished, so that an interrupted run never leaves a half file
// under a result's name.
#pragma once

#include <cstdint>
#include <string>

#include "pageprep/image_record.h"

typedef struct tiff TIFF;

namespace pageprep_tool {

// The most pixel bytes one page may take: the host's default load limit.
inline constexpr uint64_t kMaxTiffPageBytes = uint64_t(1) << 30;

class TiffPageReader {
 public:
  enum class Next { kPage, kDamaged, kEnd };

  // Pages of more than max_page_bytes of pixels are reported as damaged.
  explicit TiffPageReader(uint64_t max_page_bytes = kMaxTiffPageBytes) : max_page_bytes_(max_page_bytes) {}
  ~TiffPageReader();
  TiffPageReader(const TiffPageReader&) = delete;
  TiffPageReader& operator=(const TiffPageReader&) = delete;

  // False with a reason when the file is not a TIFF file that can be opened.
  bool open(const std::string& path, std::string* error);
  // The pages that can be reached (not counting a lost rest).
  int32_t page_count() const { return count_; }
  // Whether the chain of pages breaks off after page_count() pages.
  bool ends_early() const { return !broken_.empty(); }
  // The next page into a malloc'ed record (freed with free, as PageList
  // does); kDamaged with the reason when it cannot be read, and once for
  // the first page of a lost rest (ends_early).
  Next read_next(image_record* record, std::string* error);

 private:
  uint64_t max_page_bytes_;
  TIFF* tiff_ = nullptr;
  int32_t count_ = 0;
  int32_t next_ = 0;
  std::string reason_;
  std::string broken_;  // why the chain of pages breaks off, or empty
};

class TiffPageWriter {
 public:
  TiffPageWriter() = default;
  ~TiffPageWriter();
  TiffPageWriter(const TiffPageWriter&) = delete;
  TiffPageWriter& operator=(const TiffPageWriter&) = delete;

  bool open(const std::string& path, std::string* error);
  bool write(const image_record& page, std::string* error);
  // Moves the finished file into place; false when it could not be.
  bool finish(std::string* error);
  int32_t pages_written() const { return written_; }

 private:
  void discard();

  TIFF* tiff_ = nullptr;
  std::string path_;
  int32_t written_ = 0;
  std::string reason_;
};

}  // namespace pageprep_tool

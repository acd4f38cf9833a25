// Page files: reading the pages of an image file into
// the library's image records and writing results back, through the host's
// image files (TIFF with multi-page and CCITT G4, PNG, JPEG, BMP).
//
// The two layouts differ: the host's bitonal pixels set a bit for black and
// its colour pixels are red, green, blue with tight rows; the library's
// bitonal pixels set a bit for white, its colour pixels are blue, green,
// red, and its rows are padded to 4 bytes. A page without a resolution is
// taken as kDefaultDpi.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pageprep/image_record.h"

namespace pageprep_tool {

inline constexpr int32_t kDefaultDpi = 300;
// The longest side a page may have: the host's own limit for images.
inline constexpr int32_t kMaxPageSide = 100000;

enum class FileKind { kTiff, kPng, kJpeg, kBmp, kUnknown };

FileKind kind_of_path(const std::string& path);

// A resolution in dots per inch, kDefaultDpi when it is missing or absurd.
int32_t dpi_from_resolution(double resolution);

// A zeroed record of the library's layout (rows padded to 4 bytes) in
// malloc'ed blocks, at kDefaultDpi; false when the size cannot be a page or
// the memory is not there.
bool new_record(int32_t width, int32_t height, int32_t bits, int32_t samples, image_record* record);
// Frees a record made by new_record or read_pages and empties it.
void free_record(image_record* record);

// Owns the records it holds (freed with free).
class PageList {
 public:
  PageList() = default;
  PageList(const PageList&) = delete;
  PageList& operator=(const PageList&) = delete;
  PageList(PageList&& other) noexcept : pages_(std::move(other.pages_)) { other.pages_.clear(); }
  ~PageList();

  void add(const image_record& page) { pages_.push_back(page); }
  size_t size() const { return pages_.size(); }
  const image_record& operator[](size_t i) const { return pages_[i]; }
  // Hands record i over to the caller (who frees it with free_record); the
  // list keeps an empty record in its place.
  image_record take(size_t i) {
    const image_record page = pages_[i];
    pages_[i] = image_record{};
    return page;
  }

 private:
  std::vector<image_record> pages_;
};

// Reads every page of the file; false with a reason on failure.
bool read_pages(const std::string& path, PageList* pages, std::string* error);

// Writes result pages (records the library filled) to the path, in the
// format of its extension; several pages go into one TIFF. Returns false
// with a reason on failure.
bool write_pages(const std::string& path, const std::vector<const image_record*>& pages, std::string* error);

}  // namespace pageprep_tool

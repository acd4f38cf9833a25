// Input pages of the pageprep tool; see PageSource.h.
#include "PageSource.h"

namespace pageprep_tool {

// Chooses the way to read by the kind of the path: a TIFF stays open in its reader and gives its
// pages on demand, while another image is loaded whole by open and handed out once by next. A set
// tiff_ marks the first case in the other methods, so open has to come first.
bool PageSource::open(const std::string& path, std::string* error) {
  if (kind_of_path(path) == FileKind::kTiff) {
    tiff_ = std::make_unique<TiffPageReader>();
    return tiff_->open(path, error);
  }
  if (kind_of_path(path) == FileKind::kUnknown) {
    *error = "not an image file (TIFF, PNG, JPEG or BMP)";
    return false;
  }
  return read_pages(path, &single_, error);
}

int32_t PageSource::page_count() const { return tiff_ ? tiff_->page_count() : 1; }

TiffPageReader::Next PageSource::next(image_record* record, std::string* error) {
  if (tiff_) return tiff_->read_next(record, error);
  if (taken_) return TiffPageReader::Next::kEnd;
  taken_ = true;
  *record = single_.take(0);
  return TiffPageReader::Next::kPage;
}

int32_t planned_pages(const std::string& input) {
  if (kind_of_path(input) != FileKind::kTiff) return 1;
  TiffPageReader reader;
  std::string ignored;
  return reader.open(input, &ignored) ? reader.page_count() : 1;
}

}  // namespace pageprep_tool

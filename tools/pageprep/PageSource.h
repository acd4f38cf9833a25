// The pages of one input file for the pageprep tool, one at a time whatever
// the format: TIFF files page by page through TiffPageReader, the other
// formats (one page each) through the host's image files. A page is handed
// over in malloc'ed blocks that InputPage frees.
#pragma once

#include <memory>
#include <string>

#include "pageprep/PageImages.h"
#include "TiffStream.h"

namespace pageprep_tool {

// A page read from an input, freed with free_record.
struct InputPage {
  InputPage() = default;
  InputPage(const InputPage&) = delete;
  InputPage& operator=(const InputPage&) = delete;
  ~InputPage() { free_record(&record); }

  image_record record{};
};

class PageSource {
 public:
  // False with a reason when the file cannot be read at all.
  bool open(const std::string& path, std::string* error);
  // The pages that can be reached; a TIFF whose chain of pages breaks off
  // has one page more to read, reported as damaged (TiffStream.h).
  int32_t page_count() const;
  bool ends_early() const { return tiff_ && tiff_->ends_early(); }
  // The next page, kDamaged with the reason for a page that cannot be read.
  TiffPageReader::Next next(image_record* record, std::string* error);

 private:
  std::unique_ptr<TiffPageReader> tiff_;
  PageList single_;
  bool taken_ = false;
};

// The pages an input is expected to have (1 for a file that cannot be read).
int32_t planned_pages(const std::string& input);

}  // namespace pageprep_tool

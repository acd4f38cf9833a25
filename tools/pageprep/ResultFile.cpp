// Result files of the pageprep tool; see ResultFile.h.
#include "ResultFile.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "OutputNames.h"
#include "pageprep/PageImages.h"
#include "pageprep/BitmapFile.h"
#include "tarn/tools/FileProblems.h"

namespace pageprep_tool {

// Gathers the pages of one result under a path that the first page offered to add fixes, together
// with the checks for files already there. TIFF pages go through a writer kept open between calls,
// so finish has to be called to put that file in place; the other formats are written at once.
// After a refusal or a failed write, refused_ turns further pages away.
ResultFile::ResultFile(std::string folder, std::string stem, std::string input, bool overwrite, Say say)
    : folder_(std::move(folder)), stem_(std::move(stem)), input_(std::move(input)), overwrite_(overwrite),
      say_(std::move(say)) {}

std::string ResultFile::path_for(const image_record& page, bool several) const {
  return (std::filesystem::path(folder_) / (stem_ + result_extension(input_, page.bits_per_pixel == 1, several)))
      .string();
}

bool ResultFile::add(const image_record& page, bool several) {
  if (refused_) return false;
  if (path_.empty()) {
    path_ = path_for(page, several);
    std::error_code ignored;
    // The input itself is never replaced, not even with --overwrite: it is
    // still being read, and it is the operator's only copy of the scan.
    if (std::filesystem::equivalent(path_, input_, ignored)) {
      say_(path_ + " is the input itself and is kept (choose another -o or --name)");
      refused_ = kept_ = true;
      return false;
    }
    if (const std::string existing = tarn::tools::ExistingResult(path_, overwrite_); !existing.empty()) {
      say_(existing);
      refused_ = kept_ = true;
      return false;
    }
  }
  std::string error;
  if (kind_of_path(path_) == FileKind::kTiff) {
    if (!tiff_) {
      tiff_ = std::make_unique<TiffPageWriter>();
      if (!tiff_->open(path_, &error)) return fail(error);
    }
    // written_ is not raised here: for a TIFF the writer keeps the count, and finish takes it
    // over.
    return tiff_->write(page, &error) ? true : fail(error);
  }
  if (kind_of_path(path_) == FileKind::kBmp) {
    // The host's image files read bitmaps only; the library's writer makes them.
    const std::string bytes = encode_bmp(page);
    if (bytes.empty()) return fail("the page cannot be made into a bitmap");
    std::ofstream out(path_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return fail("the write failed");
  } else if (!write_pages(path_, {&page}, &error)) {
    return fail(error);
  }
  ++written_;
  return true;
}

std::string ResultFile::finish() {
  std::string error;
  if (tiff_) {
    written_ = tiff_->pages_written();
    if (written_ > 0 && !tiff_->finish(&error)) {
      fail(error);
      written_ = 0;
    }
    // Destroying a writer that was not finished removes its partial file, so a TIFF without a
    // complete page leaves nothing behind.
    tiff_.reset();
  }
  return written_ > 0 ? path_ : "";
}

bool ResultFile::fail(const std::string& error) {
  say_(tarn::tools::UnwritableMessage(path_, error));
  refused_ = true;
  return false;
}

}  // namespace pageprep_tool

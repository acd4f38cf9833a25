// One result file of the pageprep tool, named by its stem in the output
// folder and the extension its first page calls for (OutputNames.h). TIFF
// results are written page by page as they come (TiffPageWriter); PNG, JPEG
// and BMP results whole. A result is never written over its own input, and
// over an existing file only when overwriting was asked for; a file that is
// refused takes no further page. Each problem is said as one message
// naming the file and the reason in the tools' shared words (FileProblems.h),
// without the tool's name, which the caller puts in front.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "TiffStream.h"
#include "pageprep/image_record.h"

namespace pageprep_tool {

class ResultFile {
 public:
  using Say = std::function<void(const std::string& line)>;

  ResultFile(std::string folder, std::string stem, std::string input, bool overwrite, Say say);

  // The path a first page of this kind would be written to.
  std::string path_for(const image_record& page, bool several) const;
  // False (the reason said) when the page could not be written.
  bool add(const image_record& page, bool several);
  // Finishes the file: its path when any page was written, else empty.
  std::string finish();
  int32_t written() const { return written_; }
  // The path of the file once a first page was offered, else empty.
  const std::string& path() const { return path_; }
  // Whether the file was refused because a file is there already (an
  // earlier result, or the input itself).
  bool kept() const { return kept_; }

 private:
  bool fail(const std::string& error);

  std::string folder_;
  std::string stem_;
  std::string input_;
  bool overwrite_;
  Say say_;
  std::string path_;
  std::unique_ptr<TiffPageWriter> tiff_;
  int32_t written_ = 0;
  bool refused_ = false;
  bool kept_ = false;
};

}  // namespace pageprep_tool

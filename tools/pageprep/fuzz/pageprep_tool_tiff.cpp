// Fuzzes the pageprep tool's page-at-a-time TIFF reader: the input is
// written to a file of its own and every page of it is read, with the pixels
// of a page capped so that a forged size cannot ask for much memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pageprep/PageImages.h"
#include "TiffStream.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
constexpr uint64_t kMaxPagePixels = 16 << 20;
constexpr int kMaxPages = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  char path[] = "/tmp/pageprep_tool_tiff_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    pageprep_tool::TiffPageReader reader(kMaxPagePixels);
    std::string error;
    if (reader.open(path, &error)) {
      for (int page = 0; page < kMaxPages; ++page) {
        image_record record{};
        const auto next = reader.read_next(&record, &error);
        if (next == pageprep_tool::TiffPageReader::Next::kEnd) break;
        if (next == pageprep_tool::TiffPageReader::Next::kPage) {
          if (record.rows == nullptr || record.width <= 0 || record.height <= 0) __builtin_trap();
          pageprep_tool::free_record(&record);
        }
      }
    }
  }
  std::remove(path);
  return 0;
}

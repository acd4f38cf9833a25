// Reads the bytes (at most kMaxInput) as a database text file line by line,
// as lower case, and again from every line position it reported: each
// position must give back the same line. Then reads them whole, as the text
// classifier's representations do: the whole text holds every line, and
// the representation takes the reader's encoding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/TextReader.h"
#include "tarn/TextRepresentation.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 256 * 1024;
constexpr size_t kMaxLines = 10000;
// Lines looked up in the whole text (each lookup scans it).
constexpr size_t kCheckedWholeLines = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  char name[] = "/tmp/text_reader_fuzz_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);

  Tarn::TextReader* reader = Tarn::TextReader::Create();
  try {
    reader->Open(tarn::platform::FromNativePath(name));
    std::vector<std::pair<uint64_t, std::wstring>> lines;
    for (size_t i = 0; i < kMaxLines; ++i) {
      const uint64_t position = reader->GetCurrentFilePos();
      std::wstring line = reader->GetNextLine();
      if (line.empty() && reader->GetCurrentFilePos() >= size) break;
      lines.emplace_back(position, std::move(line));
    }
    for (const auto& [position, line] : lines) {
      reader->SetCurrentFilePos(position);
      if (reader->GetNextLine() != line) std::abort();
    }
    reader->SetConvertToLowerCase(true);
    reader->SetCurrentFilePos(0);
    for (size_t i = 0; i < lines.size(); ++i) reader->GetNextLine();
    reader->SetCurrentFilePos(0);
    const std::wstring whole = reader->Decode(reader->ReadRemainingBytes());
    // In order: each line after the one before it.
    size_t from = 0;
    for (size_t i = 0; i < lines.size() && i < kCheckedWholeLines; ++i) {
      from = whole.find(lines[i].second, from);
      if (from == std::wstring::npos) std::abort();
      from += lines[i].second.size();
    }
    Tarn::TextRepresentation* text = Tarn::TextRepresentation::Create();
    text->SetFileName(tarn::platform::FromNativePath(name));
    const int32_t expected =
        reader->IsEightBit() ? Tarn::TextRepresentation::kEncoding8Bit : Tarn::TextRepresentation::kEncodingUtf16;
    if (text->GetTextEncoding() != expected) std::abort();
    if (!reader->IsEightBit() && text->GetCharCount() != tarn::platform::Utf16Length(whole)) std::abort();
    text->Release();
  } catch (const Tarn::BaseException&) {
  }
  reader->Release();
  std::remove(name);
  return 0;
}

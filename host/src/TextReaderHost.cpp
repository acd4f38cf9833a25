// The host's members of TextReader: opening, buffered line reading, encoding
// detection and file positions, as described in TextReader.h.
#include <cstring>
#include <new>

#include "internal/WideCase.h"
#include "tarn/Exceptions.h"
#include "tarn/TextReader.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

constexpr int32_t kErrorAllocation = 5;
constexpr int32_t kErrorRead = 2004;

constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeBom[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BeBom[] = {0xFE, 0xFF};

// The length test comes first, so a file shorter than the mark is not matched against bytes that
// were never read.
bool StartsWith(const unsigned char* head, size_t count, const unsigned char* mark, size_t length) {
  return count >= length && std::memcmp(head, mark, length) == 0;
}

}  // namespace

TextReader::TextReader() = default;

TextReader::~TextReader() { Close(); }

TextReader* TextReader::Create() {
  auto* reader = new (std::nothrow) TextReader();
  if (reader == nullptr) throw BaseException(kErrorAllocation);
  return reader;
}

int32_t TextReader::AddRefCount() { return ++ref_count_; }

// The count is kept in a local because the member is gone once the object deletes itself.
int32_t TextReader::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

// Any file already open is closed first, even if the new one then cannot be opened. The encoding
// is chosen from the byte order mark alone; a file without one is treated as kAnsi.
void TextReader::Open(const std::wstring& path) {
  Close();
  std::FILE* file = std::fopen(tarn::platform::ToNativePath(path).c_str(), "rb");
  if (file == nullptr) throw FileIOException(kErrorRead, path);
  unsigned char head[3] = {};
  const size_t count = std::fread(head, 1, sizeof head, file);
  encoding_ = kAnsi;
  bom_length_ = 0;
  if (StartsWith(head, count, kUtf8Bom, sizeof kUtf8Bom)) {
    encoding_ = kUtf8;
    bom_length_ = sizeof kUtf8Bom;
  } else if (StartsWith(head, count, kUtf16LeBom, sizeof kUtf16LeBom)) {
    encoding_ = kUtf16Le;
    bom_length_ = sizeof kUtf16LeBom;
  } else if (StartsWith(head, count, kUtf16BeBom, sizeof kUtf16BeBom)) {
    encoding_ = kUtf16Be;
    bom_length_ = sizeof kUtf16BeBom;
  }
  file_ = file;
  file_name_ = path;
  is_open_ = true;
  // Reading the head moved the file position. This seeks back to just behind the mark, and it
  // needs file_ and bom_length_ to be set already.
  SetCurrentFilePos(0);
}

void TextReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  is_open_ = false;
  buffer_.clear();
  buffer_next_ = 0;
  buffer_offset_ = 0;
  at_end_ = false;
}

// buffer_offset_ is the file position of the first buffered byte, and buffer_next_ is how many of
// those bytes are consumed. With 3 and 10 the next unread byte is at 13, however far the file
// itself has been read ahead.
uint64_t TextReader::GetCurrentFilePos() const { return buffer_offset_ + buffer_next_; }

void TextReader::SetCurrentFilePos(uint64_t position) {
  if (file_ == nullptr) return;
  // Positions inside the byte order mark move up to the first text byte, so 0 means 3 in a UTF-8
  // file with a mark.
  if (position < static_cast<uint64_t>(bom_length_)) position = static_cast<uint64_t>(bom_length_);
  if (position > static_cast<uint64_t>(INT64_MAX) ||
      fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
    throw FileIOException(kErrorRead, file_name_);
  }
  // The buffer belongs to the old position and must be dropped together with the end flag, or
  // reading would continue with stale bytes or stop at once.
  buffer_.clear();
  buffer_next_ = 0;
  buffer_offset_ = position;
  at_end_ = false;
}

// Drops the consumed bytes, keeps the unread rest and appends one block. With offset 3 and 4 of 5
// bytes consumed, the offset becomes 7 and one byte stays in front, so a unit split between two
// blocks is joined again.
bool TextReader::FillBuffer() {
  if (at_end_ || file_ == nullptr) return false;
  buffer_offset_ += buffer_next_;
  buffer_.erase(0, buffer_next_);
  buffer_next_ = 0;
  const size_t kept = buffer_.size();
  buffer_.resize(kept + kBlockSize);
  const size_t got = std::fread(buffer_.data() + kept, 1, kBlockSize, file_);
  buffer_.resize(kept + got);
  if (got < kBlockSize) at_end_ = true;
  return got > 0;
}

// Collects raw bytes up to the line feed, which is consumed but not returned. A last line without
// a line feed still gives true; false means that no unit was left to read.
bool TextReader::ReadLineBytes(std::string& bytes) {
  bytes.clear();
  const size_t unit = (encoding_ == kUtf16Le || encoding_ == kUtf16Be) ? 2 : 1;
  const bool little = encoding_ != kUtf16Be;
  bool any = false;
  for (;;) {
    if (buffer_.size() - buffer_next_ < unit && !FillBuffer()) {
      // The end: a last unit cut short is dropped.
      buffer_next_ = buffer_.size();
      return any;
    }
    // A refill may deliver a single byte of a two-byte unit, so the loop tries again until the
    // unit is whole or the file ends.
    if (buffer_.size() - buffer_next_ < unit) continue;
    const unsigned char lo = static_cast<unsigned char>(buffer_[buffer_next_ + (little || unit == 1 ? 0 : 1)]);
    const unsigned char hi = unit == 1 ? 0 : static_cast<unsigned char>(buffer_[buffer_next_ + (little ? 1 : 0)]);
    // Both halves are tested: in UTF-16 the character U+010A has the low byte 0x0A too, but does
    // not end a line.
    const bool line_feed = lo == '\n' && hi == 0;
    any = true;
    if (line_feed) {
      buffer_next_ += unit;
      break;
    }
    bytes.append(buffer_, buffer_next_, unit);
    buffer_next_ += unit;
  }
  // A carriage return before the line feed belongs to the line end.
  if (bytes.size() >= unit) {
    const size_t last = bytes.size() - unit;
    const unsigned char lo = static_cast<unsigned char>(bytes[last + (little || unit == 1 ? 0 : 1)]);
    const unsigned char hi = unit == 1 ? 0 : static_cast<unsigned char>(bytes[last + (little ? 1 : 0)]);
    if (lo == '\r' && hi == 0) bytes.resize(last);
  }
  return true;
}

std::string TextReader::ReadRemainingBytes() {
  std::string bytes;
  if (file_ == nullptr) return bytes;
  while (FillBuffer()) {
  }
  // FillBuffer takes a short read as the end of the file, so a read error has to be told apart
  // here.
  if (std::ferror(file_) != 0) throw FileIOException(kErrorRead, file_name_);
  // Starts at buffer_next_, because FillBuffer leaves the consumed bytes in place when the end was
  // already reached.
  bytes.assign(buffer_, buffer_next_, std::string::npos);
  buffer_next_ = buffer_.size();
  return bytes;
}

std::wstring TextReader::Decode(std::string_view bytes) const {
  switch (encoding_) {
    case kUtf8:
      return tarn::platform::FromUtf8(bytes);
    case kUtf16Be: {
      // Put every unit into little-endian order, then decode as usual.
      std::string units;
      units.reserve(bytes.size());
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The big-endian bytes 00 41 are first combined to 0x4100 and must become 0x0041, which is
        // then stored low byte first as 41 00.
        const auto unit = static_cast<uint32_t>(SwapShort(static_cast<wchar_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8)));
        units.push_back(static_cast<char>(unit & 0xFF));
        units.push_back(static_cast<char>(unit >> 8));
      }
      return tarn::platform::FromUtf16Le(units.data(), units.size());
    }
    case kUtf16Le:
      return tarn::platform::FromUtf16Le(bytes.data(), bytes.size());
    default:
      return tarn::platform::FromAnsi(bytes);
  }
}

// An empty result can mean an empty line, the end of the file or no open file. Lower-casing
// follows decoding, as it works on characters and not on bytes.
std::wstring TextReader::GetNextLine() {
  std::string bytes;
  if (file_ == nullptr || !ReadLineBytes(bytes)) return std::wstring();
  std::wstring line = Decode(bytes);
  return convert_to_lower_case_ ? detail::ToLowerText(line) : line;
}

}  // namespace Tarn

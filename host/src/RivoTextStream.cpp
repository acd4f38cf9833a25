// The record-search engine's text items on streams, and the text copy that
// makes an item: the stream form is a 16-bit little-endian count of UTF-16
// units followed by the units; a store is a 32-bit little-endian item count
// followed by its items.
#include <cstdlib>
#include <cwchar>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "tarn/RivoException.h"
#include "tarn/RivoTextStore.h"
#include "tarn/platform/Text.h"

namespace Rivo2 {

namespace {

constexpr size_t kMaxItemUnits = std::numeric_limits<uint16_t>::max();

[[noreturn]] void ThrowMalformed() { throw RivoException(kRivoErrorIndexFile, L"text store"); }

bool ReadBytes(std::istream& stream, void* target, size_t count) {
  stream.read(static_cast<char*>(target), static_cast<std::streamsize>(count));
  return static_cast<size_t>(stream.gcount()) == count;
}

bool ReadU16(std::istream& stream, uint16_t* value) {
  unsigned char bytes[2];
  if (!ReadBytes(stream, bytes, sizeof bytes)) return false;
  *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool ReadU32(std::istream& stream, uint32_t* value) {
  unsigned char bytes[4];
  if (!ReadBytes(stream, bytes, sizeof bytes)) return false;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

void WriteU16(std::ostream& stream, uint16_t value) {
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  stream.write(bytes, sizeof bytes);
}

void WriteU32(std::ostream& stream, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                         static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24)};
  stream.write(bytes, sizeof bytes);
}

// Reads one item's text; throws for a stream that ends early.
std::wstring ReadItemText(std::istream& stream) {
  uint16_t units = 0;
  if (!ReadU16(stream, &units)) ThrowMalformed();
  std::string bytes(static_cast<size_t>(units) * 2, '\0');
  if (units > 0 && !ReadBytes(stream, bytes.data(), bytes.size())) ThrowMalformed();
  return tarn::platform::FromUtf16Le(bytes.data(), bytes.size());
}

// Skips one item, answering false when the stream ends early.
bool SkipItem(std::istream& stream) {
  uint16_t units = 0;
  if (!ReadU16(stream, &units)) return false;
  stream.seekg(static_cast<std::streamoff>(units) * 2, std::ios::cur);
  return static_cast<bool>(stream);
}

wchar_t* CopyText(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
  if (copy != nullptr) std::wmemcpy(copy, text.data(), text.size());
  return copy;
}

}  // namespace

TextItem::TextItem(const wchar_t* text) {
  const std::wstring copy = text == nullptr ? std::wstring() : std::wstring(text);
  text_ = CopyText(copy);
}

TextItem::TextItem(std::istream* stream) {
  if (stream == nullptr) ThrowMalformed();
  std::wstring text = ReadItemText(*stream);
  // A zero read from the stream ends the text there, as it does in memory.
  text.resize(std::wcslen(text.c_str()));
  text_ = CopyText(text);
  if (text_ == nullptr) throw RivoException(kRivoErrorAllocation);
}

void TextItem::Write(std::ostream& stream) const {
  std::string bytes = tarn::platform::ToUtf16Le(text_ == nullptr ? L"" : text_);
  if (bytes.size() > kMaxItemUnits * 2) bytes.resize(kMaxItemUnits * 2);
  WriteU16(stream, static_cast<uint16_t>(bytes.size() / 2));
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TextStore::Save(std::ostream& stream) const {
  WriteU32(stream, static_cast<uint32_t>(items_.size()));
  const TextItem empty;
  for (const TextItem* item : items_) (item == nullptr ? empty : *item).Write(stream);
}

void TextStore::Open(std::istream* stream) {
  if (stream == nullptr) ThrowMalformed();
  stream->clear();
  stream->seekg(0, std::ios::end);
  const std::streamoff size = stream->tellg();
  stream->seekg(0, std::ios::beg);
  uint32_t count = 0;
  if (size < 0 || !ReadU32(*stream, &count)) ThrowMalformed();
  // Each item takes at least its two count bytes: a larger count cannot be there.
  if (count > static_cast<uint64_t>(size - 4) / 2) ThrowMalformed();
  std::vector<uint64_t> offsets;
  offsets.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    offsets.push_back(static_cast<uint64_t>(stream->tellg()));
    if (!SkipItem(*stream) || stream->tellg() > size) ThrowMalformed();
  }
  Clear();
  offsets_.swap(offsets);
  stream_ = stream;
}

uint32_t TextStore::GetTextItemLen(std::istream* stream, uint32_t index) const {
  if (stream == nullptr || index >= offsets_.size()) return 0;
  stream->clear();
  stream->seekg(static_cast<std::streamoff>(offsets_[index]));
  return static_cast<uint32_t>(TextItem(stream).GetStrLen());
}

wchar_t* TextStore::GetTextItem(std::istream* stream, uint32_t index, uint8_t* length) const {
  *length = 0;
  if (stream == nullptr || index >= offsets_.size()) return nullptr;
  stream->clear();
  stream->seekg(static_cast<std::streamoff>(offsets_[index]));
  uint16_t full = 0;
  wchar_t* copy = TextItem::GetStr(stream, &full);
  *length = static_cast<uint8_t>(full);
  return copy;
}

}  // namespace Rivo2

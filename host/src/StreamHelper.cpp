// The byte form of the stream primitives: little-endian, fixed-width, and
// strict on reading (see StreamHelper.h).
#include "tarn/StreamHelper.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

constexpr size_t kUtf16Unit = 2;
// Strings are read in pieces of this size, so memory follows the bytes the
// stream really delivers, not the count it claims.
constexpr size_t kStringPiece = 64 * 1024;

[[noreturn]] void ReadFailed() { throw FileIOException(ErrorId::kStreamRead); }

// The state is tested after the write, so a stream that had already failed also throws here
// instead of losing the bytes silently.
void WriteBytes(std::ostream* stream, const void* bytes, size_t size) {
  if (stream == nullptr) throw FileIOException(ErrorId::kStreamWrite);
  stream->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  if (!*stream) throw FileIOException(ErrorId::kStreamWrite);
}

// Compares the delivered count rather than the stream state, so a value cut short by the end of
// the stream throws and is never returned half filled.
void ReadBytes(std::istream* stream, void* bytes, size_t size) {
  if (stream == nullptr) ReadFailed();
  stream->read(static_cast<char*>(bytes), static_cast<std::streamsize>(size));
  if (static_cast<size_t>(stream->gcount()) != size) ReadFailed();
}

// Shifting makes the byte order independent of the machine: 0x12345678 goes out as 78 56 34 12.
// Callers pass unsigned types, so a negative number travels as its bit pattern; the short -2
// becomes 0xFFFE and is written FE FF.
template <class Unsigned>
void WriteLittleEndian(std::ostream* stream, Unsigned value) {
  unsigned char bytes[sizeof(Unsigned)];
  for (size_t i = 0; i < sizeof(Unsigned); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  WriteBytes(stream, bytes, sizeof bytes);
}

template <class Unsigned>
Unsigned ReadLittleEndian(std::istream* stream) {
  unsigned char bytes[sizeof(Unsigned)];
  ReadBytes(stream, bytes, sizeof bytes);
  Unsigned value = 0;
  // The byte is widened before the shift, because a promoted int could not hold the upper bytes of
  // a 64-bit value.
  for (size_t i = 0; i < sizeof(Unsigned); ++i) value |= static_cast<Unsigned>(bytes[i]) << (8 * i);
  return value;
}

// The bytes the stream still holds, when it can tell; -1 otherwise.
std::streamoff Remaining(std::istream* stream) {
  const std::streampos here = stream->tellg();
  if (here == std::streampos(-1)) return -1;
  stream->seekg(0, std::ios::end);
  const std::streampos end = stream->tellg();
  stream->seekg(here);
  if (end == std::streampos(-1) || !*stream) {
    // A failed seek leaves the stream in an error state that would make the next read fail, so the
    // state is cleared and the position restored before answering "unknown".
    stream->clear();
    stream->seekg(here);
    return -1;
  }
  return end - here;
}

}  // namespace

void StreamHelper::WriteLong(std::ostream* stream, int32_t value) {
  WriteLittleEndian(stream, static_cast<uint32_t>(value));
}

void StreamHelper::WriteShort(std::ostream* stream, int16_t value) {
  WriteLittleEndian(stream, static_cast<uint16_t>(value));
}

// Stores the bit pattern, so ReadDouble gets back exactly the same value without rounding.
void StreamHelper::WriteDouble(std::ostream* stream, double value) {
  WriteLittleEndian(stream, std::bit_cast<uint64_t>(value));
}

void StreamHelper::WriteBool(std::ostream* stream, bool value) {
  const unsigned char byte = value ? 1 : 0;
  WriteBytes(stream, &byte, 1);
}

// The count is in bytes and includes the closing zero unit. "Hi" is written as the count 6, then
// 48 00 69 00 00 00; an empty string has the count 2.
void StreamHelper::WriteString(std::ostream* stream, const std::wstring& value) {
  std::string bytes = tarn::platform::ToUtf16Le(value);
  bytes.append(kUtf16Unit, '\0');
  // Checked before anything is written, since the count must fit the signed 32-bit field.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw FileIOException(ErrorId::kStreamWrite);
  WriteLong(stream, static_cast<int32_t>(bytes.size()));
  WriteBytes(stream, bytes.data(), bytes.size());
}

int32_t StreamHelper::ReadLong(std::istream* stream) {
  return static_cast<int32_t>(ReadLittleEndian<uint32_t>(stream));
}

int16_t StreamHelper::ReadShort(std::istream* stream) {
  return static_cast<int16_t>(ReadLittleEndian<uint16_t>(stream));
}

double StreamHelper::ReadDouble(std::istream* stream) {
  return std::bit_cast<double>(ReadLittleEndian<uint64_t>(stream));
}

bool StreamHelper::ReadBool(std::istream* stream) {
  unsigned char byte = 0;
  ReadBytes(stream, &byte, 1);
  return byte != 0;
}

std::wstring StreamHelper::ReadString(std::istream* stream) {
  const int32_t count = ReadLong(stream);
  // A negative count would turn into a huge size below, and an odd one would split a UTF-16 unit.
  if (count < 0 || count % static_cast<int32_t>(kUtf16Unit) != 0) ReadFailed();
  const std::streamoff remaining = Remaining(stream);
  // Refuses an impossible count early when the stream can tell its length. Otherwise the loop
  // below finds the shortage, having allocated at most one piece beyond the data received. A count
  // of 150000 is read as 65536, 65536 and 18928 bytes.
  if (remaining >= 0 && count > remaining) ReadFailed();

  std::string bytes;
  size_t left = static_cast<size_t>(count);
  while (left > 0) {
    const size_t piece = left < kStringPiece ? left : kStringPiece;
    const size_t at = bytes.size();
    bytes.resize(at + piece);
    ReadBytes(stream, bytes.data() + at, piece);
    left -= piece;
  }
  // The terminating zero unit is part of the count, not of the text.
  if (bytes.size() >= kUtf16Unit && bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0')
    bytes.resize(bytes.size() - kUtf16Unit);
  // Just one zero unit is taken off: text that itself ends in zeros keeps the others, and a string
  // stored without a terminator is accepted as it is.
  return tarn::platform::FromUtf16Le(bytes.data(), bytes.size());
}

}  // namespace Tarn

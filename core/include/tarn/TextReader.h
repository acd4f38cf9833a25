// Reads a text file line by line (the database text files of the record
// search and the address evaluator) or whole (the text files that the text
// classifier reads through its text representations): the one reader of
// text files, so that every file is decoded alike.
//
// Encodings: a file that starts with the UTF-8 byte-order mark is UTF-8, one
// that starts with FF FE or FE FF is UTF-16 little- or big-endian; any other
// file is 8-bit text in the ANSI code page (Windows-1252). A line ends at a
// line feed, with a carriage return before it dropped as well (CR LF and LF
// files read alike; a lone CR stays in the line). Lines of any length are
// read whole. File positions are byte offsets of the next unread line; the
// position 0 means the first line, after any byte-order mark. The reader
// buffers the file in blocks of kBlockSize bytes; each line costs its length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT TextReader {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;

  // Throws BaseException(5) when the reader cannot be allocated. The new
  // reader holds one reference.
  static TextReader* Create();
  int32_t AddRefCount();
  int32_t Release();

  TextReader();
  // Copies the settings and the file name; the copy is not open (an open file
  // belongs to one reader).
  TextReader(const TextReader& other);
  TextReader& operator=(const TextReader& other);
  virtual ~TextReader();

  const std::wstring& GetFileName() const { return file_name_; }
  bool GetConvertToLowerCase() const { return convert_to_lower_case_; }
  void SetConvertToLowerCase(bool on) { convert_to_lower_case_ = on; }

  // Opens the file (closing one that is open); throws FileIOException(2004,
  // path) when it cannot be opened.
  void Open(const std::wstring& path);
  // The next line without its line end, converted to lower case when asked;
  // an empty text at the end of the file (or when no file is open).
  std::wstring GetNextLine();
  // Byte offset of the next unread line.
  uint64_t GetCurrentFilePos() const;
  // Continues reading at the byte offset; an offset inside the byte-order
  // mark means the first line. Throws FileIOException(2004) when it cannot.
  void SetCurrentFilePos(uint64_t position);
  void Close();
  bool IsOpen() const { return is_open_; }

  // Whether the open file is 8-bit text (it starts with no byte-order mark).
  bool IsEightBit() const { return encoding_ == kAnsi; }
  // The bytes from the current position to the end, line ends as they are
  // (the whole text after the byte-order mark when nothing was read yet);
  // the position moves to the end. Throws FileIOException(2004) when the
  // file cannot be read.
  std::string ReadRemainingBytes();
  // Bytes of the open file's encoding as text (a last UTF-16 unit cut short
  // is dropped; a sequence invalid in the encoding reads as U+FFFD).
  std::wstring Decode(std::string_view bytes) const;

 private:
  friend struct TextReaderTestAccess;

  enum Encoding : int32_t { kAnsi = 0, kUtf8 = 1, kUtf16Le = 2, kUtf16Be = 3 };

  // Exchanges the two bytes of a 16-bit character.
  static wchar_t SwapShort(wchar_t c) {
    const auto u = static_cast<uint32_t>(c);
    return static_cast<wchar_t>((u & 0xFF) * 256 | (u & 0xFFFF) >> 8);
  }

  void CopySettings(const TextReader& other);
  bool FillBuffer();
  // Reads the raw bytes of one line without its line end; false at the end.
  bool ReadLineBytes(std::string& bytes);

  int32_t ref_count_ = 1;
  std::wstring file_name_;
  int32_t encoding_ = kAnsi;
  int32_t bom_length_ = 0;
  bool is_open_ = false;
  bool convert_to_lower_case_ = false;

  std::FILE* file_ = nullptr;
  std::string buffer_;          // bytes read ahead of the position
  size_t buffer_next_ = 0;      // first unread byte of buffer_
  uint64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  bool at_end_ = false;
};

}  // namespace Tarn

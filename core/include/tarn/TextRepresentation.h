// TextRepresentation: the text of a document, held as a string or named by
// a text file, in the form a classifier reads it: 8-bit characters
// (encoding 1, Windows-1252) or UTF-16 code units (encoding 2).
//
// Model followed here:
// - Create(text) holds the text as UTF-16 (encoding 2).
// - A representation with a file name reads the file on first use
//   (GetTextEncoding, GetTextA, GetTextW, GetCharCount) and drops it again
//   with ReleaseText. A file that starts with the UTF-16LE byte-order mark
//   FF FE is UTF-16; one that starts with the UTF-8 mark EF BB BF is decoded
//   to UTF-16; any other file is 8-bit Windows-1252 text, taken byte for
//   byte. Only regular files of at most kMaxFileBytes are read; another or
//   missing file gives an empty text (encoding 0).
// - Without text and without file the encoding is 0 and the text empty.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/ExternalRepresentation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT TextRepresentation : public ExternalRepresentation {
 public:
  static constexpr int32_t kEncodingNone = 0;
  static constexpr int32_t kEncoding8Bit = 1;
  static constexpr int32_t kEncodingUtf16 = 2;
  static constexpr uint64_t kMaxFileBytes = 64ull << 20;

  // "Text".
  static RepTag GetDefaultTag();
  // New objects with one reference; BaseException 5 without memory.
  static TextRepresentation* Create(const std::wstring& text);
  // Without text; a file name is set afterwards. The file node is not used.
  static TextRepresentation* Create(Node* fileNode = nullptr);

  TextRepresentation(const TextRepresentation&) = default;
  TextRepresentation& operator=(const TextRepresentation&) = default;

  void SetFileName(const std::wstring& fileName);
  const std::wstring& GetFileName() const { return m_fileName; }
  void SetText(const std::wstring& text);

  int32_t GetTextEncoding();
  // The text of encoding 1 or 2; null for the other one.
  const char* GetTextA();
  const char16_t* GetTextW();
  // Characters of the text (bytes or UTF-16 units).
  uint32_t GetCharCount();
  // Frees a text read from the file; a text given as a string stays.
  void ReleaseText();
  // Reads the named file now; false when it cannot be read.
  bool ReadFile();

  bool IsValid() const override { return !m_fileName.empty() || m_encoding != kEncodingNone; }

 protected:
  TextRepresentation() : ExternalRepresentation(GetDefaultTag()) {}
  ~TextRepresentation() override = default;

 private:
  void EnsureText();

  std::wstring m_fileName;
  int32_t m_encoding = kEncodingNone;
  bool m_fromFile = false;
  std::string m_text8;
  std::u16string m_text16;
};

}  // namespace Tarn

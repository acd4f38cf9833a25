// XmlSaxParser: the event-driven XML reader (expat underneath). It reads a
// document from memory or from a file and hands its element events to a
// stack of XmlSaxCallback receivers, so that each object of a tree can read
// its own element:
//
//   - Events go to the receiver on top of the stack (at first, the one given
//     to Parse).
//   - A receiver that calls PushCallback(child) while handling the start of
//     element E hands E over to `child`: right after the current handler
//     returns, `child` receives OnStartElement for E itself (to read its
//     attributes), then every event inside E, and last OnEndElement for E;
//     after that the parser returns to the previous receiver, which never
//     sees E's end. SkipElement() hands E to a receiver that ignores it.
//   - The text directly inside an element (its character data, without that
//     of its child elements) is available through GetCharacterBuffer() as
//     UTF-8 while its OnEndElement runs.
//
// Malformed XML ends the parse with XMLFormatException (error id
// kXmlMalformed, the detail naming line, column and the reader's message);
// so does nesting deeper than kMaxDepth, which keeps recursive tree code
// within its stack. An exception thrown by a receiver stops the parse and
// leaves Parse as it was thrown. Files are read as UTF-8, UTF-16, ISO-8859-1
// or US-ASCII as their declaration says, and also "windows-1252".
// External entities are never loaded. Cost: linear in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// XMLFormatException id of malformed or unreadable XML text.
inline constexpr int32_t kXmlMalformed = 9;

class TARN_EXPORT XmlSaxParser {
 public:
  // Deeper nesting than this is refused as malformed.
  static constexpr int32_t kMaxDepth = 256;

  XmlSaxParser();
  XmlSaxParser(const XmlSaxParser&) = default;
  XmlSaxParser& operator=(const XmlSaxParser&) = default;
  ~XmlSaxParser();

  // Parses a whole document; throws XMLFormatException when it is malformed.
  void Parse(const void* data, size_t size, XmlSaxCallback* callback);
  void Parse(const std::string& text, XmlSaxCallback* callback) {
    Parse(text.data(), text.size(), callback);
  }
  // Reads the file first; a file that cannot be read throws FileIOException
  // 2004 with the path.
  void ParseFile(const std::wstring& path, XmlSaxCallback* callback);

  // See the header comment. Only valid inside OnStartElement.
  void PushCallback(XmlSaxCallback* callback);
  void SkipElement() { PushCallback(&m_defaultCallback); }

  const unsigned char* GetCharacterBuffer() const {
    return reinterpret_cast<const unsigned char*>(m_characters.c_str());
  }
  unsigned int GetCharacterBufferSize() const {
    return static_cast<unsigned int>(m_characters.size());
  }
  // The text of GetCharacterBuffer() as a wide string.
  std::wstring GetCharacters() const;

  // Nesting depth of the element being handled (the root is 1).
  int32_t GetDepth() const { return m_depth; }

  int32_t GetMajorVersion() const { return m_majorVersion; }
  int32_t GetMinorVersion() const { return m_minorVersion; }
  void SetVersionInfo(int32_t major, int32_t minor) {
    m_majorVersion = major;
    m_minorVersion = minor;
  }

  // 8-bit XML text (UTF-8) to a wide string; a negative length means the
  // text is zero-terminated. Malformed sequences become U+FFFD.
  static void ConvertString(const unsigned char* text, int length, std::wstring& result);

 private:
  struct Frame {
    XmlSaxCallback* callback;
    int32_t depth;  // the element this receiver was handed, 0 for the document
  };
  struct Handlers;
  friend struct Handlers;

  void StartElement(const char* name, const char** attributes);
  void EndElement(const char* name);
  void CharacterData(const char* text, int length);

  std::vector<Frame> m_callbacks;
  int32_t m_depth = 0;
  XmlDefaultCallback m_defaultCallback;
  XmlSaxCallback* m_pendingCallback = nullptr;
  std::vector<std::string> m_openTexts;  // character data of each open element
  std::string m_characters;              // text of the element now ending
  int32_t m_majorVersion = 0;
  int32_t m_minorVersion = 0;
};

}  // namespace Tarn

// TarnXmlOutStream: a streaming XML writer that builds UTF-8 XML text element
// by element: CreateNode opens an element, AddProperty adds an attribute to
// the element just opened, AddContent writes text inside it, CloseNode ends
// it. Elements that hold only elements are indented, one per line; an
// element with text content is written without added white space, so its
// text reads back exactly.
//
// Escaping: & < > in text and in attributes, " in attributes, and tab, line
// feed and carriage return in attributes and carriage return in text as
// character references, so that a reader's normalisation leaves them as
// they were. Characters that XML 1.0 cannot carry (most controls below
// U+0020, U+FFFE, U+FFFF, unpaired surrogates) are written as U+FFFD.
//
// Misuse that would give malformed XML (an invalid name, a property after
// content or a child, a repeated property name, closing another element
// than the open one) throws XmlException kXmlWriterMisuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

inline constexpr int32_t kXmlWriterMisuse = 10;

class TARN_EXPORT TarnXmlOutStream {
 public:
  // Where the text goes; every kind collects it in memory, read back with
  // getXmlString().
  enum StorageType { StorageFile = 0, StorageStream = 1, StorageString = 2 };

  explicit TarnXmlOutStream(StorageType type);
  TarnXmlOutStream(const TarnXmlOutStream&) = default;
  TarnXmlOutStream& operator=(const TarnXmlOutStream&) = default;
  ~TarnXmlOutStream();

  void CreateNode(const std::string& name);
  void AddProperty(const std::string& name, const std::wstring& value);
  void AddContent(const std::wstring& text);
  void CloseNode(const std::string& name);
  // Closes every element still open.
  void Close();
  // The XML text written so far (UTF-8).
  std::string getXmlString() const { return m_text; }
  StorageType GetStorageType() const { return static_cast<StorageType>(m_storageType); }

  // Whether the text is a valid XML element or attribute name.
  static bool IsValidName(const std::string& name);

 private:
  struct Open {
    std::string name;
    std::vector<std::string> properties;
    bool hasContent = false;
    bool hasChildren = false;
  };

  void FinishStartTag();
  void NewLine(size_t depth);

  int32_t m_storageType;
  bool m_startTagOpen = false;  // "<name ..." written, ">" not yet
  std::string m_text;
  std::vector<Open> m_open;
};

}  // namespace Tarn

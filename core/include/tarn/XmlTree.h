// XmlTree: an XML file held as a tree of XmlNode elements. Read() parses the
// file (through XmlSaxParser) into a new root; Write() stores the root as
// UTF-8 XML, indented, through TarnXmlOutStream, so that what is written
// reads back unchanged (names, text content, properties, any Unicode text).
//
// The tree owns its root and releases it when destroyed; SetRoot takes over
// the caller's reference and, as its contract says, neither returns nor
// releases the previous root. A copy shares the root (taking a reference).
// A failed Read keeps the previous root and returns false.
#pragma once

#include <cstddef>
#include <string>

#include "tarn/XmlNode.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT XmlTree : public XmlSaxCallback {
 public:
  XmlTree() = default;
  XmlTree(const XmlTree& other);
  XmlTree& operator=(const XmlTree& other);
  ~XmlTree() override;

  bool initialized() const { return m_initialized; }
  const std::wstring& GetFilename() const { return m_filename; }
  const std::wstring& SetFilename(const std::wstring& name) {
    m_filename = name;
    return m_filename;
  }
  XmlNode* GetRoot() { return m_root; }
  XmlNode* SetRoot(XmlNode* root) {
    m_root = root;
    return m_root;
  }
  int GetCompression() const { return m_compression; }

  // Both store the path first, even when reading or writing then fails.
  bool Read(const std::wstring& path) {
    SetFilename(path);
    return Read();
  }
  bool Write(const std::wstring& path) {
    SetFilename(path);
    return Write();
  }
  bool Read();
  bool Write() const;

  // The same on a document held in memory.
  bool ReadFromMemory(const void* data, size_t size);
  // The XML text that Write() stores; empty without a root.
  std::string WriteToString() const;

  // The events of a read: the document element becomes the new root. A tree
  // handed to XmlSaxParser::Parse directly keeps what it read until the next
  // read or its destruction; Read and ReadFromMemory install it as the root.
  void OnStartDocument(XmlSaxParser* parser) override;
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 private:
  void DropReading();
  bool ReadWith(const void* data, size_t size, const std::wstring* path);

  bool m_initialized = false;
  std::wstring m_filename;
  XmlNode* m_root = nullptr;
  int m_compression = 0;    // stored files are not compressed
  XmlNode* m_reading = nullptr;  // the root being built by a read
};

}  // namespace Tarn

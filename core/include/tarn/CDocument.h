// CDocument: the image side of a document: the source files it was made
// from and its page images. It owns its pages and source files.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class CDocPage;
class CDocSourceFile;
class XDocument;

class TARN_EXPORT CDocument : public XmlSaxCallback {
 public:
  static CDocument* Create();
  void Release();

  CDocument(const CDocument&) = default;
  CDocument& operator=(const CDocument&) = default;

  unsigned int GetSourceFileCount() const { return static_cast<unsigned int>(m_sourceFiles.size()); }
  unsigned int GetPageCount() const { return static_cast<unsigned int>(m_pages.size()); }
  XDocument* GetOwnerXDoc() const { return m_ownerXDoc; }
  void SetOwnerXDoc(XDocument* owner) { m_ownerXDoc = owner; }
  bool GetReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool v) { m_readOnly = v; }

  // The host's members. Indices outside the lists throw XDocException 3.
  CDocPage* GetPage(int32_t index) const;
  CDocSourceFile* GetSourceFile(int32_t index) const;
  // Appends a new page / source file (owned by the document) and returns it.
  CDocPage* AddPage();
  CDocSourceFile* AddSourceFile();
  // Adds a source file for an image file and one page per page of the file
  // (sizes and resolutions read from the file); returns the first new page.
  CDocPage* AddImageFile(const std::wstring& path);
  void Clear();

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  CDocument() = default;
  ~CDocument() override;

 private:
  int32_t m_reserved = 0;
  std::vector<CDocSourceFile*> m_sourceFiles;
  std::vector<CDocPage*> m_pages;
  XDocument* m_ownerXDoc = nullptr;
  bool m_readOnly = false;
};

}  // namespace Tarn

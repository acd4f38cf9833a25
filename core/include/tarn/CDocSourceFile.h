// CDocSourceFile: one file a document was made from (an image file, a PDF),
// with its type, text and page count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class CDocument;

class TARN_EXPORT CDocSourceFile : public XmlSaxCallback {
 public:
  CDocSourceFile(const CDocSourceFile&) = default;
  CDocSourceFile& operator=(const CDocSourceFile&) = default;

  CDocument* GetOwnerCDoc() const { return m_ownerCDoc; }
  std::wstring GetFileType() const { return m_fileType; }
  void SetFileType(const std::wstring& v) { m_fileType = v; }
  std::wstring GetText() const { return m_text; }
  void SetText(const std::wstring& v) { m_text = v; }
  void SetRelativeFilePath(const std::wstring& v) { m_relativeFilePath = v; }
  int32_t GetFileIndex() const { return m_fileIndex; }
  void SetFileIndex(int32_t v) { m_fileIndex = v; }
  int32_t GetIndexInCDoc() const { return m_indexInCDoc; }
  void SetIndexInCDoc(int32_t v) { m_indexInCDoc = v; }
  int32_t GetPageCount() const { return m_pageCount; }
  void SetPageCount(int32_t v) { m_pageCount = v; }

  // The host's members: the file name is the relative path below the owner
  // document's folder when the owner has a folder, else the path as stored.
  std::wstring GetFilename() const;
  void SetFilename(const std::wstring& v) { m_filename = v; }
  const std::wstring& GetRelativeFilePath() const { return m_relativeFilePath; }
  void Clear();

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  friend class CDocument;
  CDocSourceFile() = default;
  ~CDocSourceFile() override { Clear(); }

 private:
  CDocument* m_ownerCDoc = nullptr;
  std::wstring m_filename;
  std::wstring m_fileType = L"NONE";
  std::wstring m_text;
  std::wstring m_relativeFilePath;
  std::vector<void*> m_reserved1;
  int32_t m_fileIndex = 0;
  int32_t m_indexInCDoc = 0;
  int32_t m_reserved2[3] = {0, 0, 0};
  int32_t m_pageCount = 0;
  int32_t m_reserved3 = 0;
};

}  // namespace Tarn

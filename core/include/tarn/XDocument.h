// XDocument: the extraction document: its representations (each with pages
// and words), fields, locator result fields, its image side (CDocument) and
// document values. Reference counted; it holds one reference on each of its
// representations and fields.
//
// Files: Save writes the whole model as XML (element per object, values as
// attributes, strings UTF-8); Load reads it back through the objects' own
// XmlSaxCallback events. Unknown elements and attributes are skipped, so
// newer files still load. The words of fields, alternatives and sub-fields
// are stored as references to the words on the pages ("WordRef": the
// representation, page and word positions) and come back as those loaded
// words, one reference taken by each list; a word that is on no page of the
// document is stored whole and comes back as a word of its own. The images
// of representations are stored with their pixels (a TIFF file in Base64).
// Text lines are not stored; they are analysed again on reading when they
// were there. A missing or malformed file, or a reference to a word the
// file does not hold, throws XDocException kErrorLoad and leaves the
// document as it was.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tarn/XDocCallbacks.h"
#include "tarn/XDocReclassifyCallback.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocRepresentation;
class XDocField;
class XDocPage;
class XDocWord;
class CDocument;
class XFolder;
class XDocInfo;

class TARN_EXPORT XDocument : public XmlSaxCallback, public XDocFieldCallback {
 public:
  // XDocException ids.
  static constexpr int32_t kErrorLoad = 1;      // file missing, unreadable or malformed
  static constexpr int32_t kErrorNotFound = 2;  // no representation, field or locator of that name
  static constexpr int32_t kErrorIndex = 3;     // an index outside its list
  static constexpr int32_t kErrorSave = 4;      // the file could not be written
  // Version of the document model written by Save.
  static constexpr int32_t kXDocVersion = 1;

  static XDocument* Create();
  int32_t AddRefCount();
  int32_t Release();

  XDocument(const XDocument&) = default;
  XDocument& operator=(const XDocument&) = default;

  unsigned int GetRepresentationCount() const { return static_cast<unsigned int>(m_representations.size()); }
  unsigned int GetFieldCount() const { return static_cast<unsigned int>(m_fields.size()); }
  unsigned int GetLocatorCount() const { return static_cast<unsigned int>(m_locators.size()); }
  unsigned int GetValidationRuleCount() const { return static_cast<unsigned int>(m_validationRules.size()); }
  unsigned int GetAnnotationCount() const { return static_cast<unsigned int>(m_annotations.size()); }
  void SetReclassifyCallback(XDocReclassifyCallback* callback) { m_reclassifyCallback = callback; }
  const std::wstring& GetExtractionClass() const { return m_extractionClass; }
  const std::wstring& GetOriginalClassBeforeReclassification() const { return m_originalClassBeforeReclassification; }
  void SetOriginalClassBeforeReclassification(const std::wstring& v) { m_originalClassBeforeReclassification = v; }
  const std::wstring& GetOriginalClassBeforeRedirection() const { return m_originalClassBeforeRedirection; }
  void SetOriginalClassBeforeRedirection(const std::wstring& v) { m_originalClassBeforeRedirection = v; }
  const std::wstring& GetFilename() const { return m_filename; }
  const std::wstring& GetFolder() const { return m_folder; }
  void SetFolder(const std::wstring& v) { m_folder = v; }
  const std::wstring& GetVersion() const { return m_version; }
  const std::wstring& GetErrorDescription() const { return m_errorDescription; }
  void SetErrorDescription(const std::wstring& v) { m_errorDescription = v; }
  int32_t GetDefaultRepresentation() const { return m_defaultRepresentation; }
  int32_t GetXDocVersion() const { return m_xdocVersion; }
  int32_t GetTimeOCR() const { return m_timeOCR; }
  void SetTimeOCR(int32_t v) { m_timeOCR = v; }
  int32_t GetTimeExtraction() const { return m_timeExtraction; }
  void SetTimeExtraction(int32_t v) { m_timeExtraction = v; }
  int32_t GetIndexInFolder() const { return m_indexInFolder; }
  void SetIndexInFolder(int32_t v) { m_indexInFolder = v; }
  bool GetValid() const { return m_valid; }
  bool GetVerified() const { return m_verified; }
  bool GetSaveCompressed() const { return m_saveCompressed; }
  void SetSaveCompressed(bool v) { m_saveCompressed = v; }
  bool GetValidateAllPerformed() const { return m_validateAllPerformed; }
  void SetValidateAllPerformed(bool v) { m_validateAllPerformed = v; }
  bool GetDocRevForceValid() const { return m_docRevForceValid; }
  void SetDocRevForceValid(bool v) { m_docRevForceValid = v; }
  bool GetIsUnconfidentClass() const { return m_isUnconfidentClass; }
  int32_t GetNextValidationInstance() const { return m_nextValidationInstance; }
  XFolder* GetOwnerFolder() const { return m_ownerFolder; }
  XDocInfo* GetOwnerXDocInfo() const { return m_ownerXDocInfo; }
  const std::wstring& GetDocRevForceValidReason() const { return m_docRevForceValidReason; }
  void SetDocRevForceValidReason(const std::wstring& v) { m_docRevForceValidReason = v; }

  // The host's members. Loading replaces the document only when the whole
  // file reads; a file that does not (malformed, or whose stored page images
  // need more pixel bytes together than Image::GetLoadLimit) throws
  // XDocException kErrorLoad and leaves the document as it was.
  void Load(const std::wstring& path);
  void Save(const std::wstring& path);
  void LoadFromMemory(const std::string& xml);
  std::string SaveToMemory() const;
  // Releases every representation, field, locator and page image.
  void Clear();

  CDocument* GetCDocument() const { return m_cdocument; }
  // Pages of the default representation; without representations, the
  // number of image pages (GetPage then throws).
  unsigned int GetPageCount() const;
  XDocPage* GetPage(unsigned int index) const;
  XDocRepresentation* GetRepresentation(unsigned int index) const;
  XDocRepresentation* GetRepresentationByName(const std::wstring& name) const;
  bool RepresentationExists(const std::wstring& name) const;
  // Takes its own reference; the first one becomes representation 0. The
  // representation gets pages up to the number of image pages.
  void AddRepresentation(XDocRepresentation* representation);
  void SetDefaultRepresentation(int32_t index) { m_defaultRepresentation = index; }
  // Appends deep copies of the pages [first, first + count) of `source`:
  // its image pages (with the source files they come from) and, in every
  // representation of `source`, those pages with their words; a
  // representation this document lacks is created under the same name.
  // Every representation of this document gets `count` new pages, so page
  // positions stay aligned (one without a counterpart gets empty pages).
  // The pages of `source` are its image pages, or the pages of its longest
  // representation when that one has more. With `copyImages` each new image
  // page gets its own copy of the page image (loaded from its source file
  // first when needed), so the copy can be classified or read without the
  // source document or its files; without it only the page descriptions
  // and source files are copied and the image is loaded from the file on
  // first use. Fields, locators and results are not copied. The copies own
  // their pages and words and share nothing with `source`, which stays as
  // it was. A null source or a range outside its pages throws XDocException
  // kErrorIndex before anything changes.
  void CopyPages(XDocument* source, long first, long count, bool copyImages);
  // Fields and locator result fields; each Add takes its own reference and
  // sets the field's index and callback.
  void AddField(XDocField* field);
  XDocField* GetField(unsigned int index) const;
  XDocField* GetFieldByName(const std::wstring& name) const;
  void AddLocator(XDocField* field);
  XDocField* GetLocator(unsigned int index) const;
  XDocField* GetLocatorByName(const std::wstring& name) const;
  bool LocatorExists(const std::wstring& name) const;
  // Words of the default representation in document order.
  unsigned int GetWordCount() const;
  XDocWord* GetWord(unsigned int index) const;
  const std::wstring& GetClassificationResult() const { return m_extractionClass; }
  void SetExtractionClass(const std::wstring& v) { m_extractionClass = v; }
  // Document values (key and value texts).
  void SetXValue(const std::wstring& key, const std::wstring& value);
  // Adds a value; an existing key is kept unless `overwrite`.
  void AddXValue(const std::wstring& key, const std::wstring& value, bool overwrite);
  bool XValueExists(const std::wstring& key) const;
  std::wstring GetXValue(const std::wstring& key) const;
  const std::map<std::wstring, std::wstring>& GetXValues() const { return m_xvalues; }
  // Validation rules and annotations of the document (texts, in order);
  // the getters throw CollectionException 1001 outside their lists.
  void AddValidationRule(const std::wstring& rule);
  const std::wstring& GetValidationRule(unsigned int index) const;
  void AddAnnotation(const std::wstring& annotation);
  const std::wstring& GetAnnotation(unsigned int index) const;
  void SetValid(bool v) { m_valid = v; }
  void SetVerified(bool v) { m_verified = v; }

  void OnFieldTextChanged(unsigned int field) override;
  void OnFieldChanged(unsigned int field) override;
  void OnFieldStateChanged(unsigned int field) override;
  void OnTableCellTextChanged(unsigned int field, unsigned int row, unsigned int column) override;
  void OnTableCellChanged(unsigned int field, unsigned int row, unsigned int column) override;
  void OnTableCellStateChanged(unsigned int field, unsigned int row, unsigned int column) override;
  void OnTableRowAdded(unsigned int field, unsigned int row) override;
  void OnTableRowDeleted(unsigned int field, unsigned int row) override;
  void OnTableRowMoved(unsigned int field, unsigned int from, unsigned int to) override;
  void OnTableRowsSwapped(unsigned int field, unsigned int row1, unsigned int row2) override;
  void OnTableRowsCleared(unsigned int field) override;
  void OnFieldVerifiedChanged(unsigned int field) override;
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocument();
  ~XDocument() override;

 private:
  void Swap(XDocument& other);

  std::vector<XDocRepresentation*> m_representations;
  std::vector<XDocField*> m_fields;
  std::vector<XDocField*> m_locators;
  std::vector<std::wstring> m_validationRules;
  std::vector<void*> m_reserved1;
  std::vector<void*> m_reserved2;
  std::vector<std::wstring> m_annotations;
  std::vector<void*> m_reserved3;
  XDocReclassifyCallback* m_reclassifyCallback = nullptr;
  std::wstring m_extractionClass;
  std::wstring m_originalClassBeforeReclassification;
  std::wstring m_originalClassBeforeRedirection;
  std::wstring m_filename;
  std::wstring m_folder;
  std::wstring m_version;
  std::wstring m_errorDescription;
  int32_t m_defaultRepresentation = 0;
  int32_t m_xdocVersion = kXDocVersion;
  int32_t m_timeOCR = 0;
  int32_t m_timeExtraction = 0;
  int32_t m_indexInFolder = -1;
  int32_t m_refCount = 0;  // members 22-25: the reference count and further values
  int32_t m_reserved4[3] = {0, 0, 0};
  std::wstring m_asyncErrMsg;
  int32_t m_reserved5 = 0;
  bool m_valid = false;
  bool m_verified = false;
  bool m_reserved6 = false;
  bool m_saveCompressed = false;
  bool m_validateAllPerformed = false;
  bool m_docRevForceValid = false;
  bool m_isUnconfidentClass = false;
  int32_t m_nextValidationInstance = 0;
  int32_t m_reserved7 = 0;
  XFolder* m_ownerFolder = nullptr;
  XDocInfo* m_ownerXDocInfo = nullptr;
  std::wstring m_docRevForceValidReason;
  int32_t m_reserved8 = 0;
  bool m_reserved9 = false;
  // The host's parts.
  CDocument* m_cdocument = nullptr;
  std::map<std::wstring, std::wstring> m_xvalues;

 protected:
  const std::wstring& GetAsyncErrMsg() const { return m_asyncErrMsg; }
  void SetAsyncErrMsg(const std::wstring& v) { m_asyncErrMsg = v; }
};

}  // namespace Tarn

// XDocPage: one page of a representation: its words, text lines, anchor
// zones and the page geometry (size, resolution, rotation) that the host
// copies from the image page. A page holds one reference on each word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XDocRotation.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocWord;
class XDocBox;
class XDocTextLine;
class XDocAnchorZone;
class XDocRepresentation;

class TARN_EXPORT XDocPage : public XmlSaxCallback {
 public:
  static XDocPage* Create();
  int32_t AddRefCount();
  int32_t Release();

  // Copies share the lists and take no references.
  XDocPage(const XDocPage&) = default;
  XDocPage& operator=(const XDocPage&) = default;

  int32_t GetIndexOnDocument() const { return m_indexOnDocument; }
  void SetIndexOnDocument(int32_t v) { m_indexOnDocument = v; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  unsigned int GetLineCount() const { return static_cast<unsigned int>(m_lines.size()); }
  unsigned int GetBoxCount() const { return static_cast<unsigned int>(m_boxes.size()); }
  unsigned int GetBarcodeCount() const { return static_cast<unsigned int>(m_barcodes.size()); }
  unsigned int GetAnchorZoneCount() const { return static_cast<unsigned int>(m_anchorZones.size()); }
  bool GetWordsModified() const { return m_wordsModified; }
  void ResetWordsModified() { m_wordsModified = false; }
  bool GetOCRPerformed() const { return m_ocrPerformed; }
  void SetOCRPerformed(bool v) { m_ocrPerformed = v; }

  // The host's members.
  unsigned int GetWordCount() const { return static_cast<unsigned int>(m_words.size()); }
  // Throws CollectionException 1001 outside the words.
  XDocWord* GetWord(unsigned int index) const;
  // Takes its own reference; the word gets the page's index and its index on
  // the page, and is added to the representation's words too.
  void AddNewWord(XDocWord* word);
  // Releases every word of the page (also from the representation).
  void DeleteAllWords();
  // Groups the page's words into text lines (see XDocRepresentation.h).
  void AnalyzeLines();
  unsigned int GetTextLineCount() const { return static_cast<unsigned int>(m_textLines.size()); }
  XDocTextLine* GetTextLine(unsigned int index) const;
  // The words' texts in reading order, separated by `separator`, lines by "\n".
  std::wstring GetText(const std::wstring& separator) const;
  // Takes its own reference; the box gets the page's index and its index
  // among the page's boxes. The page's boxes go with its other items
  // (XDocRepresentation::DeleteAllItemsOnPage).
  void AddNewBox(XDocBox* box);
  // Throws CollectionException 1001 outside the boxes.
  XDocBox* GetBox(unsigned int index) const;
  // Takes its own reference.
  void AddAnchorZone(XDocAnchorZone* zone);
  XDocAnchorZone* GetAnchorZone(unsigned int index) const;

  int32_t GetWidth() const { return m_width; }
  void SetWidth(int32_t v) { m_width = v; }
  int32_t GetHeight() const { return m_height; }
  void SetHeight(int32_t v) { m_height = v; }
  int32_t GetXResolution() const { return m_xResolution; }
  void SetXResolution(int32_t v) { m_xResolution = v; }
  int32_t GetYResolution() const { return m_yResolution; }
  void SetYResolution(int32_t v) { m_yResolution = v; }
  XDocRotationType GetRotation() const { return m_rotation; }
  void SetRotation(XDocRotationType v) { m_rotation = v; }
  XDocRepresentation* GetOwnerRepresentation() const { return m_owner; }
  void SetOwnerRepresentation(XDocRepresentation* owner) { m_owner = owner; }
  void SetWordsModified(bool v) { m_wordsModified = v; }

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocPage() = default;
  ~XDocPage() override;

 private:
  friend class XDocRepresentation;
  void ClearTextLines();

  int32_t m_indexOnDocument = 0;
  int32_t m_longTag = 0;
  std::vector<XDocWord*> m_words;
  std::vector<void*> m_reserved1;
  std::vector<void*> m_reserved2;
  std::vector<void*> m_lines;
  std::vector<XDocBox*> m_boxes;
  std::vector<void*> m_barcodes;
  std::vector<XDocAnchorZone*> m_anchorZones;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_xResolution = 0;
  int32_t m_yResolution = 0;
  XDocRotationType m_rotation = XDocRotationNone;
  int32_t m_refCount = 0;
  int32_t m_reserved3[3] = {0, 0, 0};
  bool m_wordsModified = false;
  std::wstring m_reserved4;
  std::vector<XDocTextLine*> m_textLines;
  int32_t m_reserved5 = 0;
  bool m_ocrPerformed = false;
  bool m_reserved6 = false;
  XDocRepresentation* m_owner = nullptr;
};

}  // namespace Tarn

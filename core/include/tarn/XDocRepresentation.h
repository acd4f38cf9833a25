// XDocRepresentation: one OCR representation of a document (for example the
// words of one recognizer): its pages, all its words, text lines and name.
// Reference counted; the document holds one reference on each.
//
// Line analysis (AnalyzeLines): on each page, the words are taken in order
// of their top edge (then left edge); a word joins the first open line of
// its page whose vertical extent overlaps the word's by at least half of the
// lower of the two heights, and otherwise opens a new line. The words of a
// line are then ordered left to right, the lines top to bottom; each line's
// rectangle is the union of its words. Every word gets its text-line index
// (on the document) and its index in the line. Cost: O(words x lines) per
// page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocWord;
class XDocPage;
class XDocTextLine;
class XDocImage;
class XDocZone;

class TARN_EXPORT XDocRepresentation : public XmlSaxCallback {
 public:
  static XDocRepresentation* Create();
  int32_t AddRefCount();
  int32_t Release();

  XDocRepresentation(const XDocRepresentation&) = default;
  XDocRepresentation& operator=(const XDocRepresentation&) = default;

  unsigned int GetWordCount() const { return static_cast<unsigned int>(m_words.size()); }
  unsigned int GetImageCount() const { return static_cast<unsigned int>(m_images.size()); }
  unsigned int GetZoneCount() const { return static_cast<unsigned int>(m_zones.size()); }
  unsigned int GetLineCount() const { return static_cast<unsigned int>(m_lines.size()); }
  unsigned int GetBoxCount() const { return static_cast<unsigned int>(m_boxes.size()); }
  unsigned int GetPageCount() const { return static_cast<unsigned int>(m_pages.size()); }
  unsigned int GetTextLineCount() const { return static_cast<unsigned int>(m_textLines.size()); }
  unsigned int GetBarcodeCount() const { return static_cast<unsigned int>(m_barcodes.size()); }
  const std::wstring& GetName() const { return m_name; }
  std::wstring GetTextUnavailable() const { return m_textUnavailable; }
  void SetTextUnavailable(std::wstring v) { m_textUnavailable = std::move(v); }
  std::wstring GetWordSeparationCharacters() const { return m_wordSeparationCharacters; }
  void SetWordSeparationCharacters(std::wstring v) { m_wordSeparationCharacters = std::move(v); }

  // The host's members.
  void SetName(const std::wstring& name) { m_name = name; }
  // Throws CollectionException 1001 outside the pages.
  XDocPage* GetPage(unsigned int index) const;
  // Appends a new empty page (index on document = its position) and returns it.
  XDocPage* AddPage();
  // Words in document order (page by page, in the order they were added).
  XDocWord* GetWord(unsigned int index) const;
  XDocTextLine* GetTextLine(unsigned int index) const;
  // Releases every word and text line of the page; the page stays.
  void DeleteAllItemsOnPage(int32_t page);
  void AnalyzeLines();
  // Throw CollectionException 1001 outside their lists.
  XDocImage* GetImage(unsigned int index) const;
  // Takes its own reference; an image of the same name is replaced.
  void AddImage(XDocImage* image);
  void DeleteImage(unsigned int index);
  XDocZone* GetZone(unsigned int index) const;
  // Takes its own reference.
  void AddZone(XDocZone* zone);

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocRepresentation() = default;
  ~XDocRepresentation() override;

 private:
  friend class XDocPage;
  void RenumberWords();

  int32_t m_refCount = 0;  // members 1, 2: the reference count and a further value
  int32_t m_reserved1 = 0;
  std::vector<XDocWord*> m_words;
  std::vector<XDocImage*> m_images;
  std::vector<XDocZone*> m_zones;
  std::vector<void*> m_lines;
  std::vector<void*> m_boxes;
  std::vector<XDocPage*> m_pages;
  std::vector<XDocTextLine*> m_textLines;
  std::vector<void*> m_reserved2;
  std::vector<void*> m_reserved3;
  std::vector<void*> m_barcodes;
  std::wstring m_name;
  std::wstring m_textUnavailable;
  int32_t m_reserved4 = 0;
  int32_t m_reserved5 = 0;
  bool m_reserved6 = false;  // while reading: rebuild the text lines at the end
  std::wstring m_wordSeparationCharacters = L" ";
};

}  // namespace Tarn

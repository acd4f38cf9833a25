// XDocTextLine: one text line of a page, built by the representation's line
// analysis from the page's words: the words in reading order (not owned, no
// reference taken: they belong to the page), the line's rectangle in page
// pixels, its indexes and tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XDocRect.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocWord;

class TARN_EXPORT XDocTextLine : public XmlSaxCallback {
 public:
  // A new line with every position and index -1; whoever creates it frees it
  // with Destroy.
  static XDocTextLine* Create();
  void Destroy();

  XDocTextLine(const XDocTextLine&) = default;
  XDocTextLine& operator=(const XDocTextLine&) = default;

  // Reads itself from an element "TextLine" with the attributes Left, Top,
  // Width, Height, IndexOnDocument, IndexOnPage, PageIndex, LongTag and
  // StringTag (numbers in the C locale; a value that does not parse leaves
  // the member as it was).
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

  // Drops the words (the line keeps its rectangle and indexes).
  void Clear();
  void AddWord(XDocWord* word) { words_.push_back(word); }
  unsigned int GetWordCount() const { return static_cast<unsigned int>(words_.size()); }
  // The word at the index; throws OutOfBoundsException(8) outside the line.
  XDocWord* GetWord(unsigned int index) const;
  // The words' texts joined by single spaces.
  std::wstring GetText() const;

  int32_t GetLeft() const { return left_; }
  void SetLeft(int32_t value) { left_ = value; }
  int32_t GetTop() const { return top_; }
  void SetTop(int32_t value) { top_ = value; }
  int32_t GetWidth() const { return width_; }
  void SetWidth(int32_t value) { width_ = value; }
  int32_t GetHeight() const { return height_; }
  void SetHeight(int32_t value) { height_ = value; }
  int32_t GetRight() const { return left_ + width_; }
  int32_t GetBottom() const { return top_ + height_; }
  int32_t GetIndexOnDocument() const { return index_on_document_; }
  void SetIndexOnDocument(int32_t value) { index_on_document_ = value; }
  int32_t GetIndexOnPage() const { return index_on_page_; }
  void SetIndexOnPage(int32_t value) { index_on_page_ = value; }
  int32_t GetPageIndex() const { return page_index_; }
  void SetPageIndex(int32_t value) { page_index_ = value; }
  int32_t GetLongTag() const { return long_tag_; }
  void SetLongTag(int32_t value) { long_tag_ = value; }
  std::wstring GetStringTag() const { return string_tag_; }
  void SetStringTag(const std::wstring& value) { string_tag_ = value; }

  void FillRECT(XDocRECT* rect) const {
    rect->left = left_;
    rect->top = top_;
    rect->right = GetRight();
    rect->bottom = GetBottom();
  }
  bool IntersectRect(XDocRECT* result, XDocRECT* other) const {
    XDocRECT mine;
    FillRECT(&mine);
    return Tarn::IntersectRect(result, &mine, other);
  }

 protected:
  XDocTextLine() = default;
  ~XDocTextLine() override;

 private:
  std::vector<XDocWord*> words_;  // not owned
  int32_t left_ = -1;
  int32_t top_ = -1;
  int32_t width_ = -1;
  int32_t height_ = -1;
  int32_t index_on_document_ = -1;
  int32_t index_on_page_ = -1;
  int32_t page_index_ = -1;
  int32_t long_tag_ = 0;
  std::wstring string_tag_;
};

}  // namespace Tarn

// XDocWord: one recognised word on a page of a representation, with its
// rectangle in page pixels, confidence, indices and tags. Reference counted:
// Create gives one reference, every list that takes a word (page,
// representation, field) holds its own.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/XDocRect.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

using XDocWordFlags = int32_t;

// Holds a word's text and placement as plain values, filled either through the setters or from XML
// parser events. The rectangle is kept as left, top, width and height, and the right and bottom
// edges are worked out from these on demand. Setters store their value and nothing more, so code
// that moves a word between lines, blocks or pages must update the related indexes itself.
// Lifetime runs through the reference count, as the destructor is protected.
class TARN_EXPORT XDocWord : public XmlSaxCallback {
 public:
  static XDocWord* Create();
  int32_t AddRefCount();
  int32_t Release();
  void Clear();

  XDocWord(const XDocWord&) = default;
  XDocWord& operator=(const XDocWord&) = default;

  int32_t GetLeft() const { return m_left; }
  void SetLeft(int32_t v) { m_left = v; }
  int32_t GetTop() const { return m_top; }
  void SetTop(int32_t v) { m_top = v; }
  int32_t GetWidth() const { return m_width; }
  void SetWidth(int32_t v) { m_width = v; }
  int32_t GetHeight() const { return m_height; }
  void SetHeight(int32_t v) { m_height = v; }
  // Worked out on each call, so moving the left edge moves this one too: left 100 and width 50
  // give 150, and SetLeft(120) then gives 170. To keep the right edge in place, change the width
  // as well.
  int32_t GetRight() const { return m_left + m_width; }
  int32_t GetBottom() const { return m_top + m_height; }
  double GetConf() const { return m_conf; }
  void SetConf(double v) { m_conf = v; }
  int32_t GetPageIndex() const { return m_pageIndex; }
  void SetPageIndex(int32_t v) { m_pageIndex = v; }
  int32_t GetTextLineIndex() const { return m_textLineIndex; }
  int32_t GetBlockIndex() const { return m_blockIndex; }
  int32_t GetIndexInBlock() const { return m_indexInBlock; }
  void SetIndexInBlock(int32_t v) { m_indexInBlock = v; }
  int32_t GetIndexInTextLine() const { return m_indexInTextLine; }
  void SetIndexInTextLine(int32_t v) { m_indexInTextLine = v; }
  int32_t GetIndexOnDocument() const { return m_indexOnDocument; }
  void SetIndexOnDocument(int32_t v) { m_indexOnDocument = v; }
  int32_t GetIndexOnPage() const { return m_indexOnPage; }
  void SetIndexOnPage(int32_t v) { m_indexOnPage = v; }
  XDocWordFlags GetWordFlags() const { return m_wordFlags; }
  void SetWordFlags(XDocWordFlags v) { m_wordFlags = v; }
  unsigned int GetTag() const { return m_tag; }
  void SetTag(unsigned int v) { m_tag = v; }
  const std::wstring& GetText() const { return m_text; }
  void SetText(const std::wstring& v) { m_text = v; }
  const std::wstring& GetStringTag() const { return m_stringTag; }
  void SetStringTag(const std::wstring& v) { m_stringTag = v; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  bool GetRightToLeft() const { return m_rightToLeft; }
  void SetRightToLeft(bool v) { m_rightToLeft = v; }

  // Overwrites all four edges; rect must not be null. A word at 10, 20 sized 30 by 5 gives 10, 20,
  // 40, 25.
  void FillRECT(XDocRECT* rect) const {
    rect->left = m_left;
    rect->top = m_top;
    rect->right = GetRight();
    rect->bottom = GetBottom();
  }
  bool IntersectRect(XDocRECT* result, XDocRECT* other) const {
    XDocRECT mine;
    FillRECT(&mine);
    // The qualifier is needed: this member hides the free function of the same name, so an
    // unqualified call with three arguments would not compile.
    return Tarn::IntersectRect(result, &mine, other);
  }

  // Set by the line analysis of the representation.
  void SetTextLineIndex(int32_t v) { m_textLineIndex = v; }
  void SetBlockIndex(int32_t v) { m_blockIndex = v; }

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocWord() = default;
  ~XDocWord() override;

 private:
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  double m_conf = 0.0;
  // -1 marks an index not yet assigned, since 0 is a usable position; check for it before indexing
  // a list.
  int32_t m_pageIndex = -1;
  int32_t m_textLineIndex = -1;
  int32_t m_blockIndex = -1;
  int32_t m_indexInBlock = -1;
  int32_t m_indexInTextLine = -1;
  int32_t m_indexOnDocument = -1;
  int32_t m_indexOnPage = -1;
  XDocWordFlags m_wordFlags = 0;
  unsigned int m_tag = 0;
  std::wstring m_text;
  std::wstring m_stringTag;
  int32_t m_longTag = 0;
  int32_t m_reserved = 0;
  bool m_rightToLeft = false;
  // Starts at 0, so the constructor alone gives no reference.
  int32_t m_refCount = 0;  // the host's reference count
};

}  // namespace Tarn

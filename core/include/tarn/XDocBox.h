// XDocBox: a rectangle of a page that a recognizer marks without text of its
// own, for example a region of hand print: its box in pixels, the page, the
// text lines it starts and ends at, a kind and a tag, a confidence, a text
// and the ids of the words that lie in it. Reference counted; Create
// returns one reference. A page keeps its boxes (XDocPage::AddNewBox) and
// the document XML stores them as "Box" elements of the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT XDocBox {
 public:
  static XDocBox* Create();
  int32_t AddRefCount();
  int32_t Release();

  XDocBox(const XDocBox& other) = default;
  XDocBox& operator=(const XDocBox& other) = default;

  int32_t GetLeft() const { return m_left; }
  void SetLeft(int32_t v) { m_left = v; }
  int32_t GetTop() const { return m_top; }
  void SetTop(int32_t v) { m_top = v; }
  int32_t GetWidth() const { return m_width; }
  void SetWidth(int32_t v) { m_width = v; }
  int32_t GetHeight() const { return m_height; }
  void SetHeight(int32_t v) { m_height = v; }
  int32_t GetStartLine() const { return m_startLine; }
  void SetStartLine(int32_t v) { m_startLine = v; }
  int32_t GetEndLine() const { return m_endLine; }
  void SetEndLine(int32_t v) { m_endLine = v; }
  int32_t GetPageIndex() const { return m_pageIndex; }
  void SetPageIndex(int32_t v) { m_pageIndex = v; }
  int32_t GetIndexOnDocument() const { return m_indexOnDocument; }
  void SetIndexOnDocument(int32_t v) { m_indexOnDocument = v; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  int32_t GetType() const { return m_type; }
  void SetType(int32_t v) { m_type = v; }
  std::wstring GetText() const { return m_text; }
  void SetText(std::wstring text) { m_text = std::move(text); }
  double GetConfidence() const { return m_confidence; }
  void SetConfidence(double v) { m_confidence = v; }
  int32_t GetVersion() const { return m_version; }
  void SetVersion(int32_t v) { m_version = v; }
  unsigned int GetWordIDCount() const { return static_cast<unsigned int>(m_wordIds.size()); }
  void AddWordID(int32_t id) { m_wordIds.push_back(id); }
  // The id at the index; throws OutOfBoundsException(8) outside the list.
  int32_t GetWordID(unsigned int index) const;

 protected:
  XDocBox() = default;
  ~XDocBox() = default;

 private:
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_startLine = -1;
  int32_t m_endLine = -1;
  int32_t m_pageIndex = 0;
  int32_t m_indexOnDocument = 0;
  int32_t m_longTag = 0;
  int32_t m_type = 0;
  std::wstring m_text;
  double m_confidence = 0.0;
  int32_t m_version = 0;
  std::vector<int32_t> m_wordIds;
  int32_t refCount_ = 0;
};

}  // namespace Tarn

// XDocKeyword: a word that matched a keyword, kept on fields, alternatives
// and sub-fields with its box, page, confidence and two ids.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// Holds only plain values and no pointers to other objects, so a copy shares nothing with its
// source. The XmlSaxCallback base lets a parser hand it element events.
class TARN_EXPORT XDocKeyword : public XmlSaxCallback {
 public:
  static XDocKeyword* Create();
  int32_t AddRefCount();
  int32_t Release();

  XDocKeyword(const XDocKeyword&) = default;
  XDocKeyword& operator=(const XDocKeyword&) = default;

  int32_t GetWordID() const { return m_wordId; }
  void SetWordID(int32_t v) { m_wordId = v; }
  double GetConfidence() const { return m_confidence; }
  void SetConfidence(double v) { m_confidence = v; }
  std::wstring GetText() const { return m_text; }
  // Takes the text by value and moves it in, so a temporary is not copied a second time.
  void SetText(std::wstring v) { m_text = std::move(v); }
  // The box is kept as position and size, so changing the left edge also moves the right one: left
  // 100 and width 40 end at 140, left 110 then ends at 150.
  int32_t GetLeft() const { return m_left; }
  void SetLeft(int32_t v) { m_left = v; }
  int32_t GetTop() const { return m_top; }
  void SetTop(int32_t v) { m_top = v; }
  int32_t GetWidth() const { return m_width; }
  void SetWidth(int32_t v) { m_width = v; }
  int32_t GetHeight() const { return m_height; }
  void SetHeight(int32_t v) { m_height = v; }
  int32_t GetPageNr() const { return m_pageNr; }
  void SetPageNr(int32_t v) { m_pageNr = v; }
  int32_t GetID1() const { return m_id1; }
  void SetID1(int32_t v) { m_id1 = v; }
  int32_t GetID2() const { return m_id2; }
  void SetID2(int32_t v) { m_id2 = v; }

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocKeyword() = default;
  ~XDocKeyword() override = default;

 private:
  // Starts at -1, as the page number does, so that a value never set differs from 0.
  int32_t m_wordId = -1;
  double m_confidence = 0.0;
  std::wstring m_text;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_pageNr = -1;
  // Both ids start at 0, so an id never set looks the same as one set to 0.
  int32_t m_id1 = 0;
  int32_t m_id2 = 0;
  int32_t m_reserved = 0;
  int32_t m_refCount = 0;  // the host's reference count
};

}  // namespace Tarn

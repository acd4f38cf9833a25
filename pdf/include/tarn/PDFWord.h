// PDFWord: one word of a PDF page with its text and box, reference counted
// (a plain count; a word is used on one thread). After
// PDFDocument::ExtractText the box is in pixels at the document's resolution.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT PDFWord {
 public:
  // A new word with one reference, an empty text and a zero box; throws
  // BaseException 5 when there is no memory.
  static PDFWord* Create();

  PDFWord(const PDFWord&) = default;  // every member, the count included
  PDFWord& operator=(const PDFWord&) = default;

  virtual ~PDFWord();
  virtual int32_t AddRefCount();
  // Deletes the word when the count drops to 0 or below; answers the count.
  virtual int32_t Release();

  const std::wstring& GetText() const { return m_text; }
  void SetText(const std::wstring& text) { m_text = text; }
  int32_t GetLeft() const { return m_left; }
  void SetLeft(int32_t v) { m_left = v; }
  int32_t GetTop() const { return m_top; }
  void SetTop(int32_t v) { m_top = v; }
  int32_t GetRight() const { return m_right; }
  void SetRight(int32_t v) { m_right = v; }
  int32_t GetBottom() const { return m_bottom; }
  void SetBottom(int32_t v) { m_bottom = v; }
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
  }
  int32_t GetWidth() const { return m_right - m_left + 1; }
  int32_t GetHeight() const { return m_bottom - m_top + 1; }

 private:
  PDFWord() = default;

  int32_t m_refCount = 1;
  std::wstring m_text;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_right = 0;
  int32_t m_bottom = 0;
};

}  // namespace Tarn

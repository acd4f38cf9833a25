// XDocSubField: a named part of a field alternative (for example the street
// of an address) with its text, box, confidence, characters and state log.
// Reference counted; AddSubField takes its own reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XDocRect.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocWord;
class XDocKeyword;
class XDocChars;
class XDocFieldStateLog;
class XDocFieldStateLogs;
class XDocFieldAlternative;

using XDocKeywordState = int32_t;

class TARN_EXPORT XDocSubField : public XmlSaxCallback {
 public:
  static XDocSubField* Create();
  int32_t AddRefCount();
  int32_t Release();

  // Copies share the lists and the owned collections without references.
  XDocSubField(const XDocSubField&) = default;
  XDocSubField& operator=(const XDocSubField&) = default;

  int32_t GetRepIndex() const { return m_repIndex; }
  unsigned int GetWordCount() const { return static_cast<unsigned int>(m_words.size()); }
  unsigned int GetKeywordCount() const { return static_cast<unsigned int>(m_keywords.size()); }
  double GetConfidence() const { return m_confidence; }
  void SetConfidence(double v) { m_confidence = v; }
  int32_t GetLeft() const { return m_left; }
  void SetLeft(int32_t v) { m_left = v; }
  int32_t GetTop() const { return m_top; }
  void SetTop(int32_t v) { m_top = v; }
  int32_t GetWidth() const { return m_width; }
  void SetWidth(int32_t v) { m_width = v; }
  int32_t GetHeight() const { return m_height; }
  void SetHeight(int32_t v) { m_height = v; }
  int32_t GetRight() const { return m_left + m_width; }
  int32_t GetBottom() const { return m_top + m_height; }
  int32_t GetPageNr() const { return m_pageNr; }
  void SetPageNr(int32_t v) { m_pageNr = v; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  const std::wstring& GetStringTag() const { return m_stringTag; }
  void SetStringTag(const std::wstring& v) { m_stringTag = v; }
  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetText() const { return m_text; }
  void SetText(const std::wstring& v) { m_text = v; }
  int32_t GetIndex() const { return m_index; }
  void SetIndex(int32_t v) { m_index = v; }
  int32_t GetTabIndex() const { return m_tabIndex; }
  void SetTabIndex(int32_t v) { m_tabIndex = v; }
  XDocKeywordState GetKeywordState() const { return m_keywordState; }
  void SetKeywordState(XDocKeywordState v) { m_keywordState = v; }
  bool GetExtractionConfident() const { return m_extractionConfident; }
  void SetExtractionConfident(bool v) { m_extractionConfident = v; }
  bool GetNeedsTraining() const { return m_needsTraining; }
  void SetNeedsTraining(bool v) { m_needsTraining = v; }
  bool GetSuppressTraining() const { return m_suppressTraining; }
  void SetSuppressTraining(bool v) { m_suppressTraining = v; }
  bool GetIsPlaceholder() const { return m_isPlaceholder; }
  void SetIsPlaceholder(bool v) { m_isPlaceholder = v; }
  int32_t GetMaxGapRight() const { return m_maxGapRight; }
  void SetMaxGapRight(int32_t v) { m_maxGapRight = v; }
  int32_t GetMaxGapLeft() const { return m_maxGapLeft; }
  void SetMaxGapLeft(int32_t v) { m_maxGapLeft = v; }

  void FillRECT(XDocRECT* rect) const {
    rect->left = m_left;
    rect->top = m_top;
    rect->right = GetRight();
    rect->bottom = GetBottom();
  }
  bool IntersectRect(XDocRECT* result, XDocRECT* other) const {
    XDocRECT mine;
    FillRECT(&mine);
    return Tarn::IntersectRect(result, &mine, other);
  }

  void SetName(const std::wstring& name);
  void SetRepIndex(int32_t v) { m_repIndex = v; }
  // The characters; always present (an empty collection at first).
  XDocChars* GetChars() const { return m_chars; }
  // copy true: the sub-field keeps a copy (clones of the characters);
  // false: it shares the collection and takes its own reference. Either way
  // the caller keeps its reference. Null gives an empty collection.
  void SetChars(XDocChars* chars, bool copy);
  // Appends clones of the characters.
  void AppendChars(XDocChars* chars);
  // Copies every value, the characters (cloned) and the state logs into `target`.
  void CopyTo(XDocSubField* target) const;
  // A new alternative with this sub-field's text, box, page and confidence.
  XDocFieldAlternative* CreateAlternative() const;
  XDocFieldStateLogs* GetStateLogs() const { return m_stateLogs; }
  // Fills a state log from the sub-field's confidence, name and flags.
  void InitStateLog(XDocFieldStateLog* log) const;
  // Lists of words and keywords; each takes its own reference.
  void AddWord(XDocWord* word);
  XDocWord* GetWord(unsigned int index) const;
  // Puts the word at the index in place of the one there (taking a reference
  // on the new word, giving back the old); throws CollectionException 1001
  // outside the words.
  void SetWord(unsigned int index, XDocWord* word);
  void AddKeyword(XDocKeyword* keyword);
  XDocKeyword* GetKeyword(unsigned int index) const;

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocSubField();
  ~XDocSubField() override;

 private:
  int32_t m_refCount = 0;  // members 1, 2: the reference count and a further value
  int32_t m_reserved1 = 0;
  int32_t m_repIndex = 0;
  std::vector<XDocWord*> m_words;
  std::vector<XDocKeyword*> m_keywords;
  int32_t m_reserved2 = 0;
  int32_t m_reserved3 = 0;
  double m_confidence = 0.0;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_pageNr = -1;
  int32_t m_longTag = 0;
  std::wstring m_stringTag;
  std::wstring m_name;
  std::wstring m_text;
  int32_t m_index = 0;
  int32_t m_tabIndex = 0;
  XDocKeywordState m_keywordState = 0;
  bool m_extractionConfident = false;
  bool m_needsTraining = false;
  bool m_suppressTraining = false;
  bool m_isPlaceholder = false;
  int32_t m_maxGapRight = 0;
  int32_t m_maxGapLeft = 0;
  // The host's owned parts.
  XDocChars* m_chars = nullptr;
  XDocFieldStateLogs* m_stateLogs = nullptr;
};

}  // namespace Tarn

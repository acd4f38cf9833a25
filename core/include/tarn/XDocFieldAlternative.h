// XDocFieldAlternative: one candidate value of a field, with its text, box,
// confidence, sub-fields, words, keywords, characters, state log and an
// optional table. Reference counted; AddAlternative takes its own reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XDocWord;
class XDocKeyword;
class XDocSubField;
class XDocChars;
class XDocFieldStateLogs;
class XDocTable;

using XDocKeywordState = int32_t;
using eAlternativeSource = int32_t;

class TARN_EXPORT XDocFieldAlternative : public XmlSaxCallback {
 public:
  static XDocFieldAlternative* Create();
  // A new alternative with every value of this one; sub-fields, characters,
  // state logs and table are copied, words and keywords shared.
  XDocFieldAlternative* CreateCopy() const;
  int32_t AddRefCount();
  int32_t Release();

  XDocFieldAlternative(const XDocFieldAlternative&) = default;
  XDocFieldAlternative& operator=(const XDocFieldAlternative&) = default;

  int32_t GetRepIndex() const { return m_repIndex; }
  void SetRepIndex(int32_t v) { m_repIndex = v; }
  unsigned int GetWordCount() const { return static_cast<unsigned int>(m_words.size()); }
  unsigned int GetKeywordCount() const { return static_cast<unsigned int>(m_keywords.size()); }
  unsigned int GetSubFieldCount() const { return static_cast<unsigned int>(m_subFields.size()); }
  double GetConfidence() const { return m_confidence; }
  void SetConfidence(double v) { m_confidence = v; }
  double GetDoubleTag() const { return m_doubleTag; }
  void SetDoubleTag(double v) { m_doubleTag = v; }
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
  const std::wstring& GetErrorMessage() const { return m_errorMessage; }
  void SetErrorMessage(const std::wstring& v) { m_errorMessage = v; }
  const std::wstring& GetText() const { return m_text; }
  void SetText(const std::wstring& v) { m_text = v; }
  XDocKeywordState GetKeywordState() const { return m_keywordState; }
  void SetKeywordState(XDocKeywordState v) { m_keywordState = v; }
  const std::wstring& GetWinningKBName() const { return m_winningKBName; }
  void SetWinningKBName(std::wstring v) { m_winningKBName = std::move(v); }
  const std::wstring& GetTrainingDocFilename() const { return m_trainingDocFilename; }
  void SetTrainingDocFilename(std::wstring v) { m_trainingDocFilename = std::move(v); }
  int32_t GetKBDocIndex() const { return m_kbDocIndex; }
  void SetKBDocIndex(int32_t v) { m_kbDocIndex = v; }
  eAlternativeSource GetSource() const { return m_source; }
  void SetSource(eAlternativeSource v) { m_source = v; }
  bool GetConfidenceIsSet() const { return m_confidenceIsSet; }
  void SetConfidenceIsSet(bool v) { m_confidenceIsSet = v; }

  // Takes its own reference on the sub-field.
  void AddSubField(XDocSubField* subField);
  // Throws CollectionException 1001 outside the sub-fields.
  XDocSubField* GetSubField(unsigned int index) const;
  // The first sub-field with the name, or null.
  XDocSubField* GetSubFieldByName(const std::wstring& name) const;
  void DeleteSubField(unsigned int index);
  void ClearSubFields();
  void AddWord(XDocWord* word);
  XDocWord* GetWord(unsigned int index) const;
  // Puts the word at the index in place of the one there (taking a reference
  // on the new word, giving back the old); throws CollectionException 1001
  // outside the words.
  void SetWord(unsigned int index, XDocWord* word);
  void AddKeyword(XDocKeyword* keyword);
  XDocKeyword* GetKeyword(unsigned int index) const;
  XDocChars* GetChars() const { return m_chars; }
  XDocFieldStateLogs* GetStateLogs() const { return m_stateLogs; }
  // The alternative's table; made on first use.
  XDocTable* GetTable();
  bool HasTable() const { return m_table != nullptr; }

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocFieldAlternative();
  ~XDocFieldAlternative() override;

 private:
  int32_t m_refCount = 0;
  int32_t m_reserved1 = 0;
  int32_t m_repIndex = 0;
  std::vector<XDocWord*> m_words;
  std::vector<XDocKeyword*> m_keywords;
  std::vector<XDocSubField*> m_subFields;
  int32_t m_reserved2 = 0;
  double m_confidence = 0.0;
  double m_doubleTag = 0.0;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_reserved3 = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_pageNr = -1;
  int32_t m_longTag = 0;
  std::wstring m_stringTag;
  std::wstring m_errorMessage;
  std::wstring m_text;
  int32_t m_reserved4 = 0;
  XDocKeywordState m_keywordState = 0;
  std::wstring m_winningKBName;
  std::wstring m_trainingDocFilename;
  int32_t m_kbDocIndex = -1;
  eAlternativeSource m_source = 0;
  bool m_confidenceIsSet = false;
  // The host's owned parts.
  XDocChars* m_chars = nullptr;
  XDocFieldStateLogs* m_stateLogs = nullptr;
  XDocTable* m_table = nullptr;
};

}  // namespace Tarn

// XDocField: an extraction field of a document, or the result field of one
// locator: its chosen value (text, box, confidence, validity), candidate
// values (alternatives), sub-fields, words, keywords and formatted values.
// Reference counted; AddAlternative takes its own reference, and releasing
// the field releases each alternative once. A field reports changes to its
// document through the field callback, with its index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XDocCallbacks.h"
#include "tarn/XDocValidationItem.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// Declared only, since the field holds pointers to them; code that calls their members, such as
// the releasing in Clear, needs their full headers.
class XDocWord;
class XDocKeyword;
class XDocSubField;
class XDocFieldAlternative;

using XDocKeywordState = int32_t;

// 1 a simple field, 2 a field group.
enum eExtractionFieldType : int32_t {
  // The value of the member initializer. Init(true) runs after the initializers and also sets the
  // type, so it has the last word for a new field.
  EFT_Undefined = 0,
  EFT_SimpleField = 1,
  EFT_FieldGroup = 2,
};

// Stands in the middle of the notice chain: as a table and character collection callback it
// receives changes from below, and through m_fieldCallback it reports to the document above. As an
// XDocValidationItem it also lets code that knows only that interface read and set its text, box,
// page and formatted values. Its lists hold counted pointers, so adding, replacing and clearing
// entries must keep the references in balance.
class TARN_EXPORT XDocField : public XmlSaxCallback,
                              public XDocValidationItem,
                              public XDocTableCallback,
                              public XDocCharsCallback {
 public:
  static XDocField* Create();
  // Overrides the counting of the validation item, so a holder of either pointer type counts on
  // the same m_refCount.
  int32_t AddRefCount() override;
  int32_t Release() override;
  // Sets the values that a new or cleared field starts with; with `all` the
  // name and type too.
  void Init(bool all);
  // Releases alternatives, sub-fields, words and keywords and resets the values.
  void Clear();

  XDocField(const XDocField&) = default;
  XDocField& operator=(const XDocField&) = default;

  // Only stores the pointer and takes no reference, so the receiver must outlive the field or be
  // replaced with null first. It is null until this is called.
  void SetFieldCallback(XDocFieldCallback* callback) { m_fieldCallback = callback; }
  int32_t GetRepIndex() const { return m_repIndex; }
  unsigned int GetWordCount() const { return static_cast<unsigned int>(m_words.size()); }
  unsigned int GetAlternativeCount() const { return static_cast<unsigned int>(m_alternatives.size()); }
  unsigned int GetSubFieldCount() const { return static_cast<unsigned int>(m_subFields.size()); }
  unsigned int GetKeywordCount() const { return static_cast<unsigned int>(m_keywords.size()); }
  // SortAlternatives can change what an index refers to: confidences 0.4, 0.9, 0.9 become 0.9,
  // 0.9, 0.4, so the alternative once at 0 is then at 2. An index kept outside the field must be
  // looked up again after sorting.
  int32_t GetAlternativeIndex() const { return m_alternativeIndex; }
  double GetConfidence() const { return m_confidence; }
  // Like the other setters written inline here, this stores the value and tells nobody. A change
  // the document must hear of has to go through a setter that reports, such as SetText.
  void SetConfidence(double v) { m_confidence = v; }
  // Leaves the text and m_doubleFormatted alone. After SetDoubleValue(12.5), GetDoubleFormatted
  // still gives its old answer until SetDoubleFormatted is called; the date value and its flag
  // work the same way.
  void SetDoubleValue(double v) override { m_doubleValue = v; }
  double GetDoubleValue() override { return m_doubleValue; }
  void SetDateValue(double v) override { m_dateValue = v; }
  double GetDateValue() override { return m_dateValue; }
  int32_t GetLeft() override { return m_left; }
  int32_t GetTop() override { return m_top; }
  int32_t GetWidth() override { return m_width; }
  int32_t GetHeight() override { return m_height; }
  int32_t GetPageNr() override { return m_pageNr; }
  // The first column past the box: left 100 and width 50 give 150, while the box covers columns
  // 100 to 149. GetBottom follows the same rule for rows.
  int32_t GetRight() const { return m_left + m_width; }
  int32_t GetBottom() const { return m_top + m_height; }
  int32_t GetLongTag() const { return m_longTag; }
  void SetLongTag(int32_t v) { m_longTag = v; }
  // Returns a copy, unlike GetName or GetText, whose references point into the field and change
  // with it.
  std::wstring GetStringTag() const { return m_stringTag; }
  void SetStringTag(const std::wstring& v) { m_stringTag = v; }
  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetOriginalText() const { return m_originalText; }
  // Stored apart from the current text; setting it does not alter m_text, and the same goes for
  // SetValidatedText.
  void SetOriginalText(const std::wstring& v) { m_originalText = v; }
  const std::wstring& GetValidatedText() const { return m_validatedText; }
  void SetValidatedText(const std::wstring& v) { m_validatedText = v; }
  const std::wstring& GetErrorDescription() override { return m_errorDescription; }
  const std::wstring& GetLocatorType() const { return m_locatorType; }
  void SetLocatorType(const std::wstring& v) { m_locatorType = v; }
  int32_t GetIndex() const { return m_index; }
  // Sends no notice. Notices to the document identify a field by number alone, so a field's index
  // has to agree with its place there.
  void SetIndex(int32_t v) { m_index = v; }
  int32_t GetTabIndex() const { return m_tabIndex; }
  void SetTabIndex(int32_t v) { m_tabIndex = v; }
  eExtractionFieldType GetFieldType() const { return m_fieldType; }
  void SetFieldType(eExtractionFieldType v) { m_fieldType = v; }
  XDocKeywordState GetKeywordState() const { return m_keywordState; }
  void SetKeywordState(XDocKeywordState v) { m_keywordState = v; }
  bool GetValid() const { return m_valid; }
  bool GetVerified() const { return m_verified; }
  bool GetOriginalValid() const { return m_originalValid; }
  // Writes only the original flag; the current state changes through SetValid, so the two can
  // differ.
  void SetOriginalValid(bool v) { m_originalValid = v; }
  bool GetOriginalVerified() const { return m_originalVerified; }
  void SetOriginalVerified(bool v) { m_originalVerified = v; }
  bool GetModified() const { return m_modified; }
  void SetModified(bool v) { m_modified = v; }
  bool GetExtractionConfident() const { return m_extractionConfident; }
  void SetExtractionConfident(bool v) { m_extractionConfident = v; }
  // Independent of SetFormattingFailed: neither setter clears the other's flag, so a caller that
  // formats again sets both.
  void SetDoubleFormatted(bool v) override { m_doubleFormatted = v; }
  bool GetDoubleFormatted() override { return m_doubleFormatted; }
  void SetDateFormatted(bool v) override { m_dateFormatted = v; }
  bool GetDateFormatted() override { return m_dateFormatted; }
  void SetFormattingFailed(bool v) override { m_formattingFailed = v; }
  bool GetFormattingFailed() override { return m_formattingFailed; }
  bool GetPreserve() const { return m_preserve; }
  void SetPreserve(bool v) { m_preserve = v; }
  bool GetForcedValid() override { return m_forcedValid; }
  const std::wstring& GetForcedValidDescription() override { return m_forcedValidDescription; }
  bool GetForceCapital() const { return m_forceCapital; }
  void SetForceCapital(bool v) { m_forceCapital = v; }
  // Stores the flag without a notice; GetIsLocator reads it back.
  void InternalSetIsLocator(bool v) { m_isLocator = v; }
  bool GetUseForStatistics() const { return m_useForStatistics; }
  void SetUseForStatistics(bool v) { m_useForStatistics = v; }
  bool GetShowInCorrection() const { return m_showInCorrection; }
  void SetShowInCorrection(bool v) { m_showInCorrection = v; }
  bool GetForcedInCorrection() const { return m_forcedInCorrection; }
  void SetForcedInCorrection(bool v) { m_forcedInCorrection = v; }
  bool GetNeedsTraining() const { return m_needsTraining; }
  void SetNeedsTraining(bool v) { m_needsTraining = v; }
  bool GetSuppressTraining() const { return m_suppressTraining; }
  void SetSuppressTraining(bool v) { m_suppressTraining = v; }

  // The host's members. Setters of the chosen value report to the document.
  const std::wstring& GetText() override { return m_text; }
  // Virtual through XDocValidationItem, so text set by code that knows only that interface takes
  // this same path and is reported as well.
  void SetText(const std::wstring& text) override;
  void SetLeft(int32_t v) override;
  void SetTop(int32_t v) override;
  void SetWidth(int32_t v) override;
  void SetHeight(int32_t v) override;
  void SetPageNr(int32_t v) override;
  void SetErrorDescription(const std::wstring& text) override;
  // The flag and its description have separate setters; the inline getters return each as stored,
  // without checking one against the other.
  void SetForcedValid(bool v) override;
  void SetForcedValidDescription(const std::wstring& text) override;
  // Stores only, as does SetRepIndex, although the setters around them report.
  void SetName(const std::wstring& name) { m_name = name; }
  void SetRepIndex(int32_t v) { m_repIndex = v; }
  void SetValid(bool v);
  void SetVerified(bool v);
  bool GetIsLocator() const { return m_isLocator; }

  // Takes its own reference on the alternative.
  void AddAlternative(XDocFieldAlternative* alternative);
  // Throws CollectionException 1001 outside the alternatives.
  XDocFieldAlternative* GetAlternative(unsigned int index) const;
  void DeleteAlternative(unsigned int index);
  // Best confidence first; equal confidences keep their order.
  void SortAlternatives();
  // Clear releases the entries of this list, so each entry must stand for a reference that belongs
  // to the field. The same applies to words and keywords.
  void AddSubField(XDocSubField* subField);
  XDocSubField* GetSubField(unsigned int index) const;
  void ClearSubFields();
  void AddWord(XDocWord* word);
  XDocWord* GetWord(unsigned int index) const;
  // Puts the word at the index in place of the one there (taking a reference
  // on the new word, giving back the old); throws CollectionException 1001
  // outside the words.
  void SetWord(unsigned int index, XDocWord* word);
  void AddKeyword(XDocKeyword* keyword);
  XDocKeyword* GetKeyword(unsigned int index) const;
  // Copies the values and copies of the alternatives and sub-fields into target.
  void CopyTo(XDocField* target) const;

  // The table's notices carry no field number, while those of XDocFieldCallback begin with one;
  // the field is the place where the two forms meet.
  void OnTableCellTextChanged(unsigned int row, unsigned int column) override;
  void OnTableCellChanged(unsigned int row, unsigned int column) override;
  void OnTableCellStateChanged(unsigned int row, unsigned int column) override;
  void OnTableRowAdded(unsigned int row) override;
  void OnTableRowDeleted(unsigned int row) override;
  void OnTableRowMoved(unsigned int from, unsigned int to) override;
  void OnTableRowsSwapped(unsigned int row1, unsigned int row2) override;
  void OnTableRowsCleared() override;
  // Comes without arguments, and the field has no direct pointer to a character collection, so the
  // notice alone does not tell which collection changed.
  void OnXDocCharsTextChanged() override;
  // Element and attribute names arrive as unsigned char, while the field's texts are wide strings,
  // so values need converting before they are stored.
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  // Init runs after the member initializers below and overrides them where it sets the same
  // member. A changed default therefore has to be checked in both places.
  XDocField() { Init(true); }
  // Protected, so outside code ends a field with Release, not delete.
  ~XDocField() override;

 private:
  int32_t m_refCount = 0;  // members 1, 2: the reference count and a further value
  int32_t m_reserved1 = 0;
  XDocFieldCallback* m_fieldCallback = nullptr;
  int32_t m_repIndex = 0;
  // Vectors of plain pointers: destroying or clearing one releases none of its objects. A further
  // list of this kind needs its own handling in Clear and the destructor, and in CopyTo if copies
  // should have it.
  std::vector<XDocWord*> m_words;
  std::vector<XDocFieldAlternative*> m_alternatives;
  std::vector<XDocSubField*> m_subFields;
  std::vector<XDocKeyword*> m_keywords;
  int32_t m_reserved2 = 0;
  // -1 lies outside the range of every list, so it cannot be mistaken for the first alternative,
  // which is 0.
  int32_t m_alternativeIndex = -1;
  double m_confidence = 0.0;
  double m_doubleValue = 0.0;
  double m_dateValue = 0.0;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  // -1 rather than 0, which keeps a field without a page apart from one on page 0.
  int32_t m_pageNr = -1;
  int32_t m_longTag = 0;
  std::wstring m_stringTag;
  std::wstring m_name;
  std::wstring m_text;
  std::wstring m_originalText;
  std::wstring m_validatedText;
  std::wstring m_errorDescription;
  std::wstring m_locatorType;
  int32_t m_index = 0;
  int32_t m_tabIndex = 0;
  eExtractionFieldType m_fieldType = EFT_Undefined;
  int32_t m_reserved3 = 0;
  XDocKeywordState m_keywordState = 0;
  bool m_valid = false;
  bool m_verified = false;
  bool m_originalValid = false;
  bool m_originalVerified = false;
  bool m_modified = false;
  bool m_extractionConfident = false;
  bool m_doubleFormatted = false;
  bool m_dateFormatted = false;
  bool m_formattingFailed = false;
  bool m_preserve = false;
  bool m_forcedValid = false;
  std::wstring m_forcedValidDescription;
  bool m_forceCapital = false;
  bool m_isLocator = false;
  bool m_useForStatistics = false;
  bool m_showInCorrection = false;
  bool m_forcedInCorrection = false;
  bool m_needsTraining = false;
  bool m_suppressTraining = false;
};

}  // namespace Tarn

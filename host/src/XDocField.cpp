// The host's members of XDocField: creation, reference counting, Init and
// Clear, the chosen value with its notices to the document, alternatives,
// sub-fields, words and keywords, copies, and reading from its element
// ("Field" or "Locator").
#include "tarn/XDocField.h"

#include <algorithm>
#include <new>

#include "internal/RefCount.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocKeyword.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {

// Holds a field's value and its parts, and reports changes to the document through one callback
// that identifies the field by m_index. Setters store first and notify second, so the receiver can
// read the new value; notices from a table or character list inside the field are passed on with
// the index added. Alternatives, sub-fields, words and keywords are reference-counted lists that
// Clear releases before Init restores the defaults. CopyTo duplicates the alternatives and
// sub-fields but shares words and keywords. Reading from XML writes the members directly and so
// sends no notices.
XDocField* XDocField::Create() {
  XDocField* f = new (std::nothrow) XDocField();
  if (!f) throw BaseException(ErrorId::kOutOfMemory);
  f->AddRefCount();
  return f;
}

int32_t XDocField::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocField::Release() {
  // The count is saved in a local because the member cannot be read after the deletion.
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

XDocField::~XDocField() {
  // The callback goes first so that nothing done during teardown can reach the document.
  m_fieldCallback = nullptr;
  Clear();
  m_reserved1 = 0;
  m_name.clear();
}

// Resets the plain values without sending notices. It leaves the lists and texts alone, so
// emptying a used field takes Clear. The name, index, tab index, locator type, keyword state and
// training flags also stay as they are.
void XDocField::Init(bool all) {
  m_repIndex = 0;
  // Starts at -1 because 0 is a valid position in m_alternatives.
  m_alternativeIndex = -1;
  m_confidence = 0.0;
  m_doubleValue = 0.0;
  m_dateValue = 0.0;
  m_left = m_top = m_width = m_height = 0;
  m_pageNr = -1;
  m_longTag = 0;
  m_valid = false;
  m_verified = false;
  m_originalValid = false;
  m_originalVerified = false;
  m_modified = false;
  m_extractionConfident = false;
  m_doubleFormatted = m_dateFormatted = m_formattingFailed = false;
  m_preserve = false;
  m_forcedValid = false;
  m_forceCapital = false;
  // These two flags start as true, unlike the others, so a new field counts for statistics and is
  // shown in correction unless changed.
  m_useForStatistics = true;
  m_showInCorrection = true;
  m_forcedInCorrection = false;
  // The type is reset on request alone; Clear passes false, so an emptied field keeps its type.
  if (all) m_fieldType = EFT_SimpleField;
}

// Releases the field's references, empties its texts and then resets the values. Name, callback
// and index survive, so the field stays attached to its document and can be filled again. No
// notice is sent.
void XDocField::Clear() {
  detail::ReleaseAll(m_alternatives);
  detail::ReleaseAll(m_subFields);
  detail::ReleaseAll(m_words);
  detail::ReleaseAll(m_keywords);
  m_text.clear();
  m_originalText.clear();
  m_validatedText.clear();
  m_errorDescription.clear();
  m_forcedValidDescription.clear();
  m_stringTag.clear();
  Init(false);
}

namespace {
// The callbacks take unsigned indexes while m_index is signed; an index of -1 would reach them as
// 4294967295.
unsigned int IndexOf(int32_t index) { return static_cast<unsigned int>(index); }
}  // namespace

// The notice goes out even when the text is unchanged, unlike XDocChar::SetText, so a receiver
// cannot take it as proof of a difference.
void XDocField::SetText(const std::wstring& text) {
  m_text = text;
  if (m_fieldCallback) m_fieldCallback->OnFieldTextChanged(IndexOf(m_index));
}
// This and the other position setters share OnFieldChanged. Moving a whole rectangle through four
// setters therefore sends four notices, and the receiver sees intermediate rectangles in between.
void XDocField::SetLeft(int32_t v) {
  m_left = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldChanged(IndexOf(m_index));
}
void XDocField::SetTop(int32_t v) {
  m_top = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldChanged(IndexOf(m_index));
}
void XDocField::SetWidth(int32_t v) {
  m_width = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldChanged(IndexOf(m_index));
}
void XDocField::SetHeight(int32_t v) {
  m_height = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldChanged(IndexOf(m_index));
}
void XDocField::SetPageNr(int32_t v) {
  m_pageNr = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldChanged(IndexOf(m_index));
}
// The error text, the validity flag and both forced-valid members share the state notice, which
// does not say which one changed.
void XDocField::SetErrorDescription(const std::wstring& text) {
  m_errorDescription = text;
  if (m_fieldCallback) m_fieldCallback->OnFieldStateChanged(IndexOf(m_index));
}
void XDocField::SetForcedValid(bool v) {
  m_forcedValid = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldStateChanged(IndexOf(m_index));
}
void XDocField::SetForcedValidDescription(const std::wstring& text) {
  m_forcedValidDescription = text;
  if (m_fieldCallback) m_fieldCallback->OnFieldStateChanged(IndexOf(m_index));
}
void XDocField::SetValid(bool v) {
  m_valid = v;
  if (m_fieldCallback) m_fieldCallback->OnFieldStateChanged(IndexOf(m_index));
}
void XDocField::SetVerified(bool v) {
  m_verified = v;
  // Verification has a notice of its own, so a receiver listening for state changes alone does not
  // hear of it.
  if (m_fieldCallback) m_fieldCallback->OnFieldVerifiedChanged(IndexOf(m_index));
}

// The field takes its own reference, so the caller keeps the one it has and must still release it.
void XDocField::AddAlternative(XDocFieldAlternative* alternative) {
  detail::AddWithReference(m_alternatives, alternative);
}
XDocFieldAlternative* XDocField::GetAlternative(unsigned int index) const {
  return detail::ItemAt(m_alternatives, index);
}
void XDocField::DeleteAlternative(unsigned int index) { detail::RemoveAt(m_alternatives, index); }

void XDocField::SortAlternatives() {
  // Highest confidence comes first, and the stable sort keeps equal ones in their earlier order. A
  // at 0.4, B at 0.9 and C at 0.9 become B, C, A.
  std::stable_sort(m_alternatives.begin(), m_alternatives.end(),
                   [](const XDocFieldAlternative* a, const XDocFieldAlternative* b) {
                     // The comparison must stay strict: with >=, two equal items would each come
                     // before the other, which the sort does not allow.
                     return a->GetConfidence() > b->GetConfidence();
                   });
}

void XDocField::AddSubField(XDocSubField* subField) { detail::AddWithReference(m_subFields, subField); }
XDocSubField* XDocField::GetSubField(unsigned int index) const { return detail::ItemAt(m_subFields, index); }
void XDocField::ClearSubFields() { detail::ReleaseAll(m_subFields); }
// Words are shared objects, so changing one through this field shows in every other holder of the
// same word.
void XDocField::AddWord(XDocWord* word) { detail::AddWithReference(m_words, word); }
XDocWord* XDocField::GetWord(unsigned int index) const { return detail::ItemAt(m_words, index); }
void XDocField::SetWord(unsigned int index, XDocWord* word) { detail::ReplaceAt(m_words, index, word); }
void XDocField::AddKeyword(XDocKeyword* keyword) { detail::AddWithReference(m_keywords, keyword); }
XDocKeyword* XDocField::GetKeyword(unsigned int index) const { return detail::ItemAt(m_keywords, index); }

// Makes the target equal to this field while the target keeps its identity. The new parts are
// prepared first, then the target is cleared, assigned member by member, and given back its own
// bookkeeping. The target's callback gets no notice from this function, so a caller that needs one
// has to send it.
void XDocField::CopyTo(XDocField* target) const {
  // Copying onto itself must stop here, because clearing the target would empty the source.
  if (!target || target == this) return;
  std::vector<XDocFieldAlternative*> alternatives;
  // Alternatives are duplicated, so later edits on either field do not show in the other.
  for (const XDocFieldAlternative* a : m_alternatives) alternatives.push_back(a->CreateCopy());
  std::vector<XDocSubField*> subFields;
  for (const XDocSubField* s : m_subFields) {
    XDocSubField* copy = XDocSubField::Create();
    s->CopyTo(copy);
    subFields.push_back(copy);
  }
  // The assignment below copies the word and keyword pointers, and these references become the
  // target's. They are added before the target is cleared, because a word held by both fields must
  // not lose its last reference in between. A word with one reference in the source ends up with
  // two.
  for (XDocWord* w : m_words) w->AddRefCount();
  for (XDocKeyword* k : m_keywords) k->AddRefCount();
  // The target's old parts have to be released now; the assignment would overwrite their pointers
  // and leave the references behind.
  target->Clear();
  // The reference count, callback and index describe the target object, not its content. They are
  // saved because the assignment overwrites them: taking over the source's count would break the
  // target's lifetime, and its index would send notices to the wrong field.
  int32_t refCount = target->m_refCount;
  XDocFieldCallback* callback = target->m_fieldCallback;
  int32_t index = target->m_index;
  *target = *this;
  target->m_refCount = refCount;
  target->m_fieldCallback = callback;
  target->m_index = index;
  // The assignment also copied the source's pointers to alternatives and sub-fields without adding
  // references. Replacing them with the duplicates keeps both fields from releasing the same
  // objects.
  target->m_alternatives = alternatives;
  target->m_subFields = subFields;
}

// Row and column pass through unchanged; the field index is added because the table does not
// supply it. The other table notices below work the same way.
void XDocField::OnTableCellTextChanged(unsigned int row, unsigned int column) {
  if (m_fieldCallback) m_fieldCallback->OnTableCellTextChanged(IndexOf(m_index), row, column);
}
void XDocField::OnTableCellChanged(unsigned int row, unsigned int column) {
  if (m_fieldCallback) m_fieldCallback->OnTableCellChanged(IndexOf(m_index), row, column);
}
void XDocField::OnTableCellStateChanged(unsigned int row, unsigned int column) {
  if (m_fieldCallback) m_fieldCallback->OnTableCellStateChanged(IndexOf(m_index), row, column);
}
void XDocField::OnTableRowAdded(unsigned int row) {
  if (m_fieldCallback) m_fieldCallback->OnTableRowAdded(IndexOf(m_index), row);
}
void XDocField::OnTableRowDeleted(unsigned int row) {
  if (m_fieldCallback) m_fieldCallback->OnTableRowDeleted(IndexOf(m_index), row);
}
void XDocField::OnTableRowMoved(unsigned int from, unsigned int to) {
  if (m_fieldCallback) m_fieldCallback->OnTableRowMoved(IndexOf(m_index), from, to);
}
void XDocField::OnTableRowsSwapped(unsigned int row1, unsigned int row2) {
  if (m_fieldCallback) m_fieldCallback->OnTableRowsSwapped(IndexOf(m_index), row1, row2);
}
void XDocField::OnTableRowsCleared() {
  if (m_fieldCallback) m_fieldCallback->OnTableRowsCleared(IndexOf(m_index));
}
// A text change in a character list is reported as a text change of the field. m_text is not
// touched here.
void XDocField::OnXDocCharsTextChanged() {
  if (m_fieldCallback) m_fieldCallback->OnFieldTextChanged(IndexOf(m_index));
}

void XDocField::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  // Fields and locators share one format. Each read passes the current value as the default, so an
  // absent attribute leaves the member as it was.
  if (detail::NameIs(name, "Field") || detail::NameIs(name, "Locator")) {
    detail::Attributes a(attributes);
    m_repIndex = a.Long("RepIndex", m_repIndex);
    m_alternativeIndex = a.Long("AlternativeIndex", m_alternativeIndex);
    m_confidence = a.Double("Confidence", m_confidence);
    m_doubleValue = a.Double("DoubleValue", m_doubleValue);
    m_dateValue = a.Double("DateValue", m_dateValue);
    m_left = a.Long("Left", m_left);
    m_top = a.Long("Top", m_top);
    m_width = a.Long("Width", m_width);
    m_height = a.Long("Height", m_height);
    m_pageNr = a.Long("PageNr", m_pageNr);
    m_longTag = a.Long("LongTag", m_longTag);
    m_stringTag = a.Text("StringTag", m_stringTag);
    m_name = a.Text("Name", m_name);
    m_text = a.Text("Text", m_text);
    m_originalText = a.Text("OriginalText", m_originalText);
    m_validatedText = a.Text("ValidatedText", m_validatedText);
    m_errorDescription = a.Text("ErrorDescription", m_errorDescription);
    m_locatorType = a.Text("LocatorType", m_locatorType);
    m_tabIndex = a.Long("TabIndex", m_tabIndex);
    m_fieldType = static_cast<eExtractionFieldType>(a.Long("FieldType", m_fieldType));
    m_keywordState = a.Long("KeywordState", m_keywordState);
    m_valid = a.Bool("Valid", m_valid);
    m_verified = a.Bool("Verified", m_verified);
    m_originalValid = a.Bool("OriginalValid", m_originalValid);
    m_originalVerified = a.Bool("OriginalVerified", m_originalVerified);
    m_modified = a.Bool("Modified", m_modified);
    m_extractionConfident = a.Bool("ExtractionConfident", m_extractionConfident);
    m_doubleFormatted = a.Bool("DoubleFormatted", m_doubleFormatted);
    m_dateFormatted = a.Bool("DateFormatted", m_dateFormatted);
    m_formattingFailed = a.Bool("FormattingFailed", m_formattingFailed);
    m_preserve = a.Bool("Preserve", m_preserve);
    m_forcedValid = a.Bool("ForcedValid", m_forcedValid);
    m_forcedValidDescription = a.Text("ForcedValidDescription", m_forcedValidDescription);
    m_forceCapital = a.Bool("ForceCapital", m_forceCapital);
    m_useForStatistics = a.Bool("UseForStatistics", m_useForStatistics);
    m_showInCorrection = a.Bool("ShowInCorrection", m_showInCorrection);
    m_forcedInCorrection = a.Bool("ForcedInCorrection", m_forcedInCorrection);
    m_needsTraining = a.Bool("NeedsTraining", m_needsTraining);
    m_suppressTraining = a.Bool("SuppressTraining", m_suppressTraining);
  } else if (detail::NameIs(name, "Alternative")) {
    // The alternative is put in the list before it is pushed, so the field already owns it while
    // the parser feeds it its own element.
    XDocFieldAlternative* alternative = detail::AppendCreated(m_alternatives, XDocFieldAlternative::Create());
    parser->PushCallback(alternative);
  } else {
    // Words, sub-fields and keywords go to the shared reader together with the lists to fill. The
    // two null entries stand for lists that this field does not supply.
    detail::ReadSharedChild(parser, name, attributes, {&m_words, &m_subFields, &m_keywords, nullptr, nullptr});
  }
}

// Nothing is left to do at the end of an element, since values are stored when it starts.
void XDocField::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn

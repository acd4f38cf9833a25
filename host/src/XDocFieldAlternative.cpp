// The host's members of XDocFieldAlternative: creation, reference counting,
// sub-fields, words, keywords, characters, state logs and table, copies,
// and reading from its "Alternative" element.
#include "tarn/XDocFieldAlternative.h"

#include <new>

#include "internal/RefCount.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocKeyword.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocWord.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {

// Builds and manages a reference-counted recognition result that owns lists of sub-fields, words
// and keywords, plus characters, state logs and a table made on demand. Create hands out the first
// reference, Release deletes the object at the last one, and the destructor then gives back what
// the members hold. CreateCopy shares words and keywords with the source but duplicates the rest.
// When reading, OnStartElement takes its own attributes first, then routes child elements to the
// table or to the reader shared with sub-fields.
XDocFieldAlternative::XDocFieldAlternative() {
  // As a sub-field: the characters are held until the state logs are made.
  Held<XDocChars> chars(XDocChars::Create());
  m_stateLogs = XDocFieldStateLogs::Create();
  m_chars = chars.Take();
}

XDocFieldAlternative::~XDocFieldAlternative() {
  detail::ReleaseAll(m_subFields);
  detail::ReleaseAll(m_words);
  detail::ReleaseAll(m_keywords);
  if (m_chars) m_chars->Release();
  if (m_stateLogs) m_stateLogs->Release();
  if (m_table) m_table->Release();
}

// The nothrow form yields null only when memory for the object itself is short; an exception from
// the constructor still passes through. The caller owns the one reference added here.
XDocFieldAlternative* XDocFieldAlternative::Create() {
  XDocFieldAlternative* a = new (std::nothrow) XDocFieldAlternative();
  if (!a) throw BaseException(ErrorId::kOutOfMemory);
  a->AddRefCount();
  return a;
}

// The member-wise assignment overwrites everything in the copy, so its own characters, logs and
// count are saved before it and put back after it.
XDocFieldAlternative* XDocFieldAlternative::CreateCopy() const {
  XDocFieldAlternative* copy = Create();
  XDocChars* chars = copy->m_chars;
  XDocFieldStateLogs* logs = copy->m_stateLogs;
  int32_t refCount = copy->m_refCount;
  *copy = *this;
  copy->m_refCount = refCount;
  copy->m_chars = chars;
  copy->m_stateLogs = logs;
  // After the assignment these are the source's table and sub-fields, for which the copy holds no
  // reference. They are dropped without a release, or the source would lose objects it still uses.
  copy->m_table = nullptr;
  copy->m_subFields.clear();
  // Words and keywords stay shared: the pointers came with the assignment, and each needs a second
  // reference for the copy's destructor to give back. A word held only by the source goes from 1
  // to 2.
  for (XDocWord* w : m_words) w->AddRefCount();
  for (XDocKeyword* k : m_keywords) k->AddRefCount();
  XDocChars* clones = m_chars->Clone();
  chars->AppendItems(clones);
  clones->Release();
  detail::CopyStateLogs(*m_stateLogs, *logs);
  // Sub-fields are duplicated, so a change to one in the copy does not show in the source.
  // Create's reference passes to the list.
  for (XDocSubField* s : m_subFields) {
    XDocSubField* sub = XDocSubField::Create();
    s->CopyTo(sub);
    copy->m_subFields.push_back(sub);
  }
  if (m_table) {
    copy->m_table = XDocTable::Create();
    m_table->CopyTo(copy->m_table);
  }
  return copy;
}

int32_t XDocFieldAlternative::AddRefCount() { return detail::AddRef(m_refCount); }

// The count is kept in a local because the object may be gone when it is returned.
int32_t XDocFieldAlternative::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

void XDocFieldAlternative::AddSubField(XDocSubField* subField) { detail::AddWithReference(m_subFields, subField); }
XDocSubField* XDocFieldAlternative::GetSubField(unsigned int index) const { return detail::ItemAt(m_subFields, index); }

// The first sub-field with the name wins when there are duplicates. The pointer comes without a
// new reference.
XDocSubField* XDocFieldAlternative::GetSubFieldByName(const std::wstring& name) const {
  for (XDocSubField* s : m_subFields)
    if (s->GetName() == name) return s;
  return nullptr;
}

void XDocFieldAlternative::DeleteSubField(unsigned int index) { detail::RemoveAt(m_subFields, index); }
void XDocFieldAlternative::ClearSubFields() { detail::ReleaseAll(m_subFields); }
void XDocFieldAlternative::AddWord(XDocWord* word) { detail::AddWithReference(m_words, word); }
XDocWord* XDocFieldAlternative::GetWord(unsigned int index) const { return detail::ItemAt(m_words, index); }
void XDocFieldAlternative::SetWord(unsigned int index, XDocWord* word) { detail::ReplaceAt(m_words, index, word); }
void XDocFieldAlternative::AddKeyword(XDocKeyword* keyword) { detail::AddWithReference(m_keywords, keyword); }
XDocKeyword* XDocFieldAlternative::GetKeyword(unsigned int index) const { return detail::ItemAt(m_keywords, index); }

// The first call creates the table, so even a mere query leaves one behind, and CreateCopy then
// duplicates it. The alternative keeps the reference.
XDocTable* XDocFieldAlternative::GetTable() {
  if (!m_table) m_table = XDocTable::Create();
  return m_table;
}

void XDocFieldAlternative::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                          const unsigned char** attributes) {
  if (detail::NameIs(name, "Alternative")) {
    detail::Attributes a(attributes);
    // Each attribute read here falls back to the member's present value, so one that is absent
    // changes nothing.
    m_repIndex = a.Long("RepIndex", m_repIndex);
    m_confidence = a.Double("Confidence", m_confidence);
    m_doubleTag = a.Double("DoubleTag", m_doubleTag);
    m_left = a.Long("Left", m_left);
    m_top = a.Long("Top", m_top);
    m_width = a.Long("Width", m_width);
    m_height = a.Long("Height", m_height);
    m_pageNr = a.Long("PageNr", m_pageNr);
    m_longTag = a.Long("LongTag", m_longTag);
    m_stringTag = a.Text("StringTag", m_stringTag);
    m_errorMessage = a.Text("ErrorMessage", m_errorMessage);
    m_text = a.Text("Text", m_text);
    m_keywordState = a.Long("KeywordState", m_keywordState);
    m_winningKBName = a.Text("WinningKBName", m_winningKBName);
    m_trainingDocFilename = a.Text("TrainingDocFilename", m_trainingDocFilename);
    m_kbDocIndex = a.Long("KBDocIndex", m_kbDocIndex);
    m_source = a.Long("Source", m_source);
    m_confidenceIsSet = a.Bool("ConfidenceIsSet", m_confidenceIsSet);
  } else if (detail::NameIs(name, "Table")) {
    // The table reads its own content; a second "Table" element would go into the same object.
    parser->PushCallback(GetTable());
  } else {
    detail::ReadSharedChild(parser, name, attributes, {&m_words, &m_subFields, &m_keywords, m_chars, m_stateLogs});
  }
}

void XDocFieldAlternative::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn

// The host's members of XDocSubField: creation, reference counting, its
// characters, state logs, words and keywords, copies, and reading from its
// "SubField" element; also the reading of the children that fields,
// alternatives and sub-fields share.
#include "tarn/XDocSubField.h"

#include <new>

#include "internal/RefCount.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocKeyword.h"
#include "tarn/XDocWord.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {

// The characters are held until the state logs are made too, so that a
// constructor that fails half-way gives them back.
XDocSubField::XDocSubField() {
  Held<XDocChars> chars(XDocChars::Create());
  m_stateLogs = XDocFieldStateLogs::Create();
  // Ends the holder's ownership: the reference now belongs to the member, and the destructor gives
  // it back.
  m_chars = chars.Take();
}

XDocSubField::~XDocSubField() {
  detail::ReleaseAll(m_words);
  detail::ReleaseAll(m_keywords);
  if (m_chars) m_chars->Release();
  if (m_stateLogs) m_stateLogs->Release();
}

XDocSubField* XDocSubField::Create() {
  XDocSubField* s = new (std::nothrow) XDocSubField();
  if (!s) throw BaseException(ErrorId::kOutOfMemory);
  s->AddRefCount();
  return s;
}

int32_t XDocSubField::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocSubField::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

void XDocSubField::SetName(const std::wstring& name) { m_name = name; }

// Null gives a new empty list, so m_chars is never null afterwards, which AppendChars and CopyTo
// rely on. Otherwise the sub-field takes a clone or shares the caller's object with a reference of
// its own.
void XDocSubField::SetChars(XDocChars* chars, bool copy) {
  XDocChars* next = !chars ? XDocChars::Create() : copy ? chars->Clone() : chars;
  // The new reference comes before the old one is released. When the sub-field's own list is
  // passed in, the count goes from 1 to 2 and back to 1; the other order would delete it first.
  if (chars && !copy) chars->AddRefCount();
  if (m_chars) m_chars->Release();
  m_chars = next;
}

void XDocSubField::AppendChars(XDocChars* chars) {
  if (!chars) return;
  // The clone keeps the caller's characters apart from this list, and it also makes the source a
  // separate object when a sub-field appends its own characters.
  Held<XDocChars> copy(chars->Clone());
  m_chars->AppendItems(copy.object);
}

// Replaces the whole content of an existing sub-field. Words and keywords become shared, while
// characters and state logs are duplicated. A null target or the object itself is left alone.
void XDocSubField::CopyTo(XDocSubField* target) const {
  if (!target || target == this) return;
  XDocChars* chars = m_chars->Clone();
  XDocFieldStateLogs* logs = XDocFieldStateLogs::Create();
  detail::CopyStateLogs(*m_stateLogs, *logs);
  // These references are for the target, which receives the bare pointers through the assignment
  // below.
  for (XDocWord* w : m_words) w->AddRefCount();
  for (XDocKeyword* k : m_keywords) k->AddRefCount();
  // What the target held must be given back before the assignment overwrites the pointers to it.
  detail::ReleaseAll(target->m_words);
  detail::ReleaseAll(target->m_keywords);
  target->m_chars->Release();
  target->m_stateLogs->Release();
  // The count belongs to the target's holders, not to its content, so it must survive the
  // assignment.
  int32_t refCount = target->m_refCount;
  *target = *this;
  target->m_refCount = refCount;
  target->m_chars = chars;
  target->m_stateLogs = logs;
}

// Carries over text, confidence, position, page and representation index only; words, keywords,
// characters and state logs stay behind. The holder frees the alternative if a setter throws, and
// Take passes its reference to the caller.
XDocFieldAlternative* XDocSubField::CreateAlternative() const {
  Held<XDocFieldAlternative> a(XDocFieldAlternative::Create());
  a->SetText(m_text);
  a->SetConfidence(m_confidence);
  a->SetLeft(m_left);
  a->SetTop(m_top);
  a->SetWidth(m_width);
  a->SetHeight(m_height);
  a->SetPageNr(m_pageNr);
  a->SetRepIndex(m_repIndex);
  return a.Take();
}

// Fills in name, confidence, text and the extraction flag. The validity flags and the error
// description keep what the log already had.
void XDocSubField::InitStateLog(XDocFieldStateLog* log) const {
  if (!log) return;
  log->SetName(m_name);
  log->SetConfidence(m_confidence);
  log->SetInfoText(m_text);
  log->SetExtractionConfident(m_extractionConfident);
}

void XDocSubField::AddWord(XDocWord* word) { detail::AddWithReference(m_words, word); }
XDocWord* XDocSubField::GetWord(unsigned int index) const { return detail::ItemAt(m_words, index); }
void XDocSubField::SetWord(unsigned int index, XDocWord* word) { detail::ReplaceAt(m_words, index, word); }
void XDocSubField::AddKeyword(XDocKeyword* keyword) { detail::AddWithReference(m_keywords, keyword); }
XDocKeyword* XDocSubField::GetKeyword(unsigned int index) const { return detail::ItemAt(m_keywords, index); }

void XDocSubField::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                  const unsigned char** attributes) {
  if (detail::NameIs(name, "SubField")) {
    detail::Attributes a(attributes);
    // As in an alternative, an absent attribute leaves the member's present value.
    m_repIndex = a.Long("RepIndex", m_repIndex);
    m_confidence = a.Double("Confidence", m_confidence);
    m_left = a.Long("Left", m_left);
    m_top = a.Long("Top", m_top);
    m_width = a.Long("Width", m_width);
    m_height = a.Long("Height", m_height);
    m_pageNr = a.Long("PageNr", m_pageNr);
    m_longTag = a.Long("LongTag", m_longTag);
    m_stringTag = a.Text("StringTag", m_stringTag);
    m_name = a.Text("Name", m_name);
    m_text = a.Text("Text", m_text);
    m_index = a.Long("Index", m_index);
    m_tabIndex = a.Long("TabIndex", m_tabIndex);
    m_keywordState = a.Long("KeywordState", m_keywordState);
    m_extractionConfident = a.Bool("ExtractionConfident", m_extractionConfident);
    m_needsTraining = a.Bool("NeedsTraining", m_needsTraining);
    m_suppressTraining = a.Bool("SuppressTraining", m_suppressTraining);
    m_isPlaceholder = a.Bool("IsPlaceholder", m_isPlaceholder);
    m_maxGapRight = a.Long("MaxGapRight", m_maxGapRight);
    m_maxGapLeft = a.Long("MaxGapLeft", m_maxGapLeft);
  } else {
    // The null entry means that a sub-field takes no sub-fields of its own; a nested "SubField"
    // element is skipped.
    detail::ReadSharedChild(parser, name, attributes, {&m_words, nullptr, &m_keywords, m_chars, m_stateLogs});
  }
}

void XDocSubField::OnEndElement(XmlSaxParser*, const unsigned char*) {}

namespace detail {

// Reads one child element into the parts the owner offers; a null part turns its element off.
// Words, sub-fields, keywords and characters read themselves through a pushed callback, while word
// references and state logs are read from their attributes here and the rest of the element is
// skipped.
void ReadSharedChild(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes,
                     const SharedChildren& children) {
  if (NameIs(name, "Word") && children.words) {
    // Listed before it is pushed, so the owner frees it even if parsing stops half-way.
    XDocWord* w = detail::AppendCreated(*children.words, XDocWord::Create());
    parser->PushCallback(w);
  } else if (NameIs(name, "WordRef") && children.words) {
    Attributes a(attributes);
    // The entry stands for a word named by three numbers, each -1 when its attribute is missing;
    // no word content is read.
    AppendCreated(*children.words, CreateWordReference({a.Long("Rep", -1), a.Long("Page", -1), a.Long("Index", -1)}));
    parser->SkipElement();
  } else if (NameIs(name, "SubField") && children.subFields) {
    XDocSubField* s = detail::AppendCreated(*children.subFields, XDocSubField::Create());
    parser->PushCallback(s);
  } else if (NameIs(name, "Keyword") && children.keywords) {
    XDocKeyword* k = detail::AppendCreated(*children.keywords, XDocKeyword::Create());
    parser->PushCallback(k);
  } else if (NameIs(name, "Chars") && children.chars) {
    // The owner's existing list is filled; no new one is created.
    parser->PushCallback(children.chars);
  } else if (NameIs(name, "StateLog") && children.stateLogs) {
    ReadStateLog(attributes, children.stateLogs);
    parser->SkipElement();
  } else {
    // Skipping the whole element keeps its children from reaching the owner's callback, where a
    // nested "Word" would be taken for one of the owner's words.
    parser->SkipElement();
  }
}

}  // namespace detail
}  // namespace Tarn

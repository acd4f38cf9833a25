// The host's members of XDocChar and XDocChars: creation, reference
// counting, change notices, the derived text, rectangle and confidences of a
// collection, and reading from the document XML ("Chars" holding "Char"
// elements; a character's alternatives are "CharAlternative" elements, one
// level deep).
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"

#include <algorithm>
#include <limits>
#include <new>

#include "internal/RefCount.h"
#include "internal/XDocXml.h"
#include "tarn/XmlOutStream.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {
namespace {

// Keeps the text, bounding box and confidences of a character list as cached values, worked out
// again on demand. A character reports to the list that last added it: a text change drops the
// cache and is passed on to the list's own callback, while a box or confidence change just drops
// the cache. The getters all go through Compute, which does nothing while the cache is valid. When
// reading XML, the list creates each character and pushes it on the parser, and the character then
// reads its own attributes and alternatives. An absent attribute leaves the current value in
// place.
void ReadCharAttributes(const unsigned char** attributes, int32_t& left, int32_t& top, int32_t& width,
                        int32_t& height, std::wstring& text, double& conf, bool& rejected) {
  detail::Attributes a(attributes);
  left = a.Long("Left", left);
  top = a.Long("Top", top);
  width = a.Long("Width", width);
  height = a.Long("Height", height);
  text = a.Text("Text", text);
  conf = a.Double("Conf", conf);
  rejected = a.Bool("Rejected", rejected);
}

}  // namespace

// The object is returned with one reference, which the caller must release.
XDocChar* XDocChar::Create() {
  XDocChar* c = new (std::nothrow) XDocChar();
  if (!c) throw BaseException(ErrorId::kOutOfMemory);
  c->AddRefCount();
  return c;
}

int32_t XDocChar::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocChar::Release() {
  // The count is kept in a local because the member is gone once the object is deleted.
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

XDocChar::~XDocChar() { ReleaseAlternatives(); }

void XDocChar::ReleaseAlternatives() { detail::ReleaseAll(m_alternatives); }

// Makes a deep copy, including alternatives at any depth. The callback is not copied, so the clone
// reports to no list until it is added to one.
XDocChar* XDocChar::Clone() const {
  Held<XDocChar> c(Create());
  c->m_left = m_left;
  c->m_top = m_top;
  c->m_width = m_width;
  c->m_height = m_height;
  c->m_text = m_text;
  c->m_conf = m_conf;
  c->m_rejected = m_rejected;
  for (XDocChar* alternative : m_alternatives) detail::AppendCreated(c->m_alternatives, alternative->Clone());
  return c.Take();
}

namespace {

// A character's box or confidence changed: a collection that lists it drops
// its cached rectangle and confidences. Only text changes are reported on
// through the callback, so the owning field hears of those alone.
void BoxOrConfChanged(XDocCharCallback* callback) {
  // The cast gives null for a missing callback and for one that is not an XDocChars, so a
  // character outside a list changes silently.
  if (auto* owner = dynamic_cast<XDocChars*>(callback)) owner->Invalidate();
}

}  // namespace

void XDocChar::SetLeft(int32_t v) {
  m_left = v;
  BoxOrConfChanged(m_callback);
}
void XDocChar::SetTop(int32_t v) {
  m_top = v;
  BoxOrConfChanged(m_callback);
}
void XDocChar::SetWidth(int32_t v) {
  m_width = v;
  BoxOrConfChanged(m_callback);
}
void XDocChar::SetHeight(int32_t v) {
  m_height = v;
  BoxOrConfChanged(m_callback);
}
void XDocChar::SetConf(double v) {
  m_conf = v;
  BoxOrConfChanged(m_callback);
}
// The rejected flag feeds none of the list's cached values, so no notice is needed.
void XDocChar::SetIsRejected(bool v) { m_rejected = v; }

void XDocChar::SetText(const std::wstring& text) {
  // Setting an equal text returns early, which spares the owners a notice and keeps the cache
  // valid.
  if (text == m_text) return;
  m_text = text;
  if (m_callback) m_callback->OnXDocCharTextChanged();
}

void XDocChar::AppendAlternative(XDocChar* alternative) {
  if (!alternative) throw CollectionException(kCollectionNullItem, GetAlternativeCount(), GetAlternativeCount());
  detail::AddWithReference(m_alternatives, alternative);
}

XDocChar* XDocChar::GetAlternative(int32_t index) const {
  // The sign is tested before the cast, since -1 would become 4294967295 and the error would
  // report that index.
  if (index < 0) throw CollectionException(ErrorId::kCollectionIndex, index, GetAlternativeCount());
  return detail::ItemAt(m_alternatives, unsigned(index));
}

void XDocChar::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (detail::NameIs(name, "Char")) {
    // The fields are written directly, not through the setters, so reading sends no notices. The
    // list dropped its cache when it appended this character.
    ReadCharAttributes(attributes, m_left, m_top, m_width, m_height, m_text, m_conf, m_rejected);
  } else if (detail::NameIs(name, "CharAlternative")) {
    XDocChar* alternative = detail::AppendCreated(m_alternatives, Create());
    ReadCharAttributes(attributes, alternative->m_left, alternative->m_top, alternative->m_width,
                       alternative->m_height, alternative->m_text, alternative->m_conf, alternative->m_rejected);
    // The alternative's attributes are read here and its children are skipped, which keeps
    // alternatives one level deep.
    parser->SkipElement();
  } else {
    parser->SkipElement();
  }
}

void XDocChar::OnEndElement(XmlSaxParser*, const unsigned char*) {}

XDocChars* XDocChars::Create() {
  XDocChars* chars = new (std::nothrow) XDocChars();
  if (!chars) throw BaseException(ErrorId::kOutOfMemory);
  chars->Collection<XDocChar>::AddRefCount();
  return chars;
}

XDocChars::~XDocChars() {
  // The callback is removed first because Clear ends in Changed, which would otherwise notify the
  // owner from a list that is being destroyed.
  m_callback = nullptr;
  Clear();
}

XDocChars* XDocChars::Clone() const {
  Held<XDocChars> copy(Create());
  for (XDocChar* c : m_items) {
    Held<XDocChar> clone(c->Clone());
    // Appending through the copy makes each clone report to the new list. The list's own callback
    // stays behind with the source.
    copy->AppendItem(clone.object);
  }
  return copy.Take();
}

void XDocChars::Clear() {
  // A character can outlive the list through other references, so its pointer back to the list is
  // removed before the items are released.
  for (XDocChar* c : m_items) c->SetCallback(nullptr);
  Collection<XDocChar>::Clear();
  Changed();
}

void XDocChars::AppendItem(XDocChar* item) {
  Collection<XDocChar>::AppendItem(item);
  // A character has one callback, so adding it to a second list redirects its notices there.
  item->SetCallback(this);
  Changed();
}

void XDocChars::AppendItems(XDocChars* other) {
  if (!other) return;
  // A copy of the pointers, so that appending a collection to itself works.
  std::vector<XDocChar*> items = other->m_items;
  // Each item goes through AppendItem, so adding three characters sends three change notices.
  for (XDocChar* c : items) AppendItem(c);
}

void XDocChars::InsertItem(int32_t index, XDocChar* item) {
  Collection<XDocChar>::InsertItem(index, item);
  item->SetCallback(this);
  Changed();
}

void XDocChars::RemoveItem(int32_t index) {
  // The index is checked here because the lookup below comes before the base class call.
  CheckIndex(index, Count());
  XDocChar* c = m_items[size_t(index)];
  // A character listed twice keeps its callback while it stays listed.
  if (std::count(m_items.begin(), m_items.end(), c) == 1) c->SetCallback(nullptr);
  Collection<XDocChar>::RemoveItem(index);
  Changed();
}

void XDocChars::Changed() {
  // The cache is dropped before the notice goes out, so an owner that asks for the text from its
  // callback gets the new one.
  m_cacheValid = false;
  if (m_callback) m_callback->OnXDocCharsTextChanged();
}

void XDocChars::OnXDocCharTextChanged() { Changed(); }

// Goes through the characters once to fill all cached values. Boxes at (10, 5) sized 20 by 10 and
// (35, 4) sized 15 by 12 give left 10, top 4, right 50 and bottom 16, hence width 40 and height
// 12. Confidences 0.9 and 0.5 give average 0.7 and minimum 0.5.
void XDocChars::Compute() {
  if (m_cacheValid) return;
  m_text.clear();
  // The limits start inverted so that the first box replaces them, and 64 bits keep left plus
  // width from overflowing.
  int64_t left = std::numeric_limits<int32_t>::max(), top = left, right = std::numeric_limits<int32_t>::min(),
          bottom = right;
  double sum = 0.0, least = 0.0;
  bool anyBox = false;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const XDocChar* c = m_items[i];
    m_text += c->GetText();
    sum += c->GetConf();
    least = i == 0 ? c->GetConf() : std::min(least, c->GetConf());
    // A character without an area is left out of the rectangle but still counts for text and
    // confidence.
    if (c->GetWidth() > 0 && c->GetHeight() > 0) {
      anyBox = true;
      left = std::min<int64_t>(left, c->GetLeft());
      top = std::min<int64_t>(top, c->GetTop());
      right = std::max<int64_t>(right, int64_t(c->GetLeft()) + c->GetWidth());
      bottom = std::max<int64_t>(bottom, int64_t(c->GetTop()) + c->GetHeight());
    }
  }
  // With no usable box the inverted limits would remain, so all four values become 0.
  m_left = anyBox ? int32_t(left) : 0;
  m_top = anyBox ? int32_t(top) : 0;
  m_width = anyBox ? int32_t(std::min<int64_t>(right - left, std::numeric_limits<int32_t>::max())) : 0;
  m_height = anyBox ? int32_t(std::min<int64_t>(bottom - top, std::numeric_limits<int32_t>::max())) : 0;
  m_confAvg = m_items.empty() ? 0.0 : sum / double(m_items.size());
  m_confMin = m_items.empty() ? 0.0 : least;
  m_cacheValid = true;
}

// Not const, like the other getters here, because it may fill the cache. The text is returned by
// value, so later changes do not affect it.
std::wstring XDocChars::GetText() {
  Compute();
  return m_text;
}
int32_t XDocChars::GetLeft() {
  Compute();
  return m_left;
}
int32_t XDocChars::GetTop() {
  Compute();
  return m_top;
}
int32_t XDocChars::GetWidth() {
  Compute();
  return m_width;
}
int32_t XDocChars::GetHeight() {
  Compute();
  return m_height;
}
double XDocChars::GetConfAvg() {
  Compute();
  return m_confAvg;
}
double XDocChars::GetConfMin() {
  Compute();
  return m_confMin;
}

void XDocChars::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (detail::NameIs(name, "Chars")) return;
  if (!detail::NameIs(name, "Char")) return parser->SkipElement();
  Held<XDocChar> c(XDocChar::Create());
  // The character joins the list before it is pushed, so the list's reference keeps it alive for
  // the parser after the local holder ends.
  AppendItem(c.object);
  parser->PushCallback(c.object);
  (void)attributes;  // the character reads them itself
}

void XDocChars::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn

namespace Tarn {

namespace {

void WriteCharValues(TarnXmlOutStream& out, const XDocChar& c) {
  detail::PutLong(out, "Left", c.GetLeft());
  detail::PutLong(out, "Top", c.GetTop());
  detail::PutLong(out, "Width", c.GetWidth());
  detail::PutLong(out, "Height", c.GetHeight());
  detail::PutText(out, "Text", c.GetText());
  detail::PutDouble(out, "Conf", c.GetConf());
  detail::PutBool(out, "Rejected", c.GetIsRejected());
}

}  // namespace

void XDocChars::Save(TarnXmlOutStream* writer, const std::string& name) {
  // A null writer makes saving a no-op.
  if (writer == nullptr) return;
  writer->CreateNode(name);
  for (unsigned int i = 0; i < GetCount(); ++i) {
    const XDocChar& c = *GetItem(static_cast<int32_t>(i));
    writer->CreateNode("Char");
    WriteCharValues(*writer, c);
    // Alternatives are written as siblings under their character without any nested ones, matching
    // the depth that reading accepts.
    for (int32_t k = 0; k < c.GetAlternativeCount(); ++k) {
      writer->CreateNode("CharAlternative");
      WriteCharValues(*writer, *c.GetAlternative(k));
      writer->CloseNode("CharAlternative");
    }
    writer->CloseNode("Char");
  }
  writer->CloseNode(name);
}

}  // namespace Tarn

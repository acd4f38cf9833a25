// The host's members of XDocWord and XDocKeyword: creation, reference
// counting and reading from the document XML (element "Word", "Keyword"),
// and the placeholder words that stand for a "WordRef" while a document is
// read (see internal/XDocParts.h).
#include "tarn/XDocKeyword.h"
#include "tarn/XDocWord.h"

#include <new>

#include "internal/RefCount.h"
#include "internal/XDocParts.h"
#include "internal/XDocXml.h"
#include "tarn/Exceptions.h"
#include "tarn/XmlSaxParser.h"

namespace Tarn {

XDocWord* XDocWord::Create() {
  XDocWord* word = new (std::nothrow) XDocWord();
  if (!word) throw BaseException(ErrorId::kOutOfMemory);
  word->AddRefCount();
  return word;
}

int32_t XDocWord::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocWord::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

XDocWord::~XDocWord() { Clear(); }

void XDocWord::Clear() {
  m_text.clear();
  m_stringTag.clear();
}

void XDocWord::OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) {
  if (!detail::NameIs(name, "Word")) return parser->SkipElement();
  detail::Attributes a(attributes);
  m_left = a.Long("Left", m_left);
  m_top = a.Long("Top", m_top);
  m_width = a.Long("Width", m_width);
  m_height = a.Long("Height", m_height);
  m_conf = a.Double("Conf", m_conf);
  m_pageIndex = a.Long("PageIndex", m_pageIndex);
  m_textLineIndex = a.Long("TextLineIndex", m_textLineIndex);
  m_blockIndex = a.Long("BlockIndex", m_blockIndex);
  m_indexInBlock = a.Long("IndexInBlock", m_indexInBlock);
  m_indexInTextLine = a.Long("IndexInTextLine", m_indexInTextLine);
  m_indexOnDocument = a.Long("IndexOnDocument", m_indexOnDocument);
  m_indexOnPage = a.Long("IndexOnPage", m_indexOnPage);
  m_wordFlags = a.Long("Flags", m_wordFlags);
  m_tag = a.ULong("Tag", m_tag);
  m_text = a.Text("Text", m_text);
  m_stringTag = a.Text("StringTag", m_stringTag);
  m_longTag = a.Long("LongTag", m_longTag);
  m_rightToLeft = a.Bool("RightToLeft", m_rightToLeft);
}

void XDocWord::OnEndElement(XmlSaxParser*, const unsigned char*) {}

namespace {

// A word that only names the place of the word it stands for. It lives
// from the reading of its "WordRef" until the document resolves it, and is
// never handed out of a successful load.
class WordReference final : public XDocWord {
 public:
  explicit WordReference(const detail::WordPlace& place) : m_place(place) {}
  const detail::WordPlace& Place() const { return m_place; }

 protected:
  ~WordReference() override = default;

 private:
  detail::WordPlace m_place;
};

}  // namespace

namespace detail {

XDocWord* CreateWordReference(const WordPlace& place) {
  XDocWord* word = new (std::nothrow) WordReference(place);
  if (!word) throw BaseException(ErrorId::kOutOfMemory);
  word->AddRefCount();
  return word;
}

bool IsWordReference(const XDocWord* word, WordPlace& place) {
  const auto* reference = dynamic_cast<const WordReference*>(word);
  if (!reference) return false;
  place = reference->Place();
  return true;
}

}  // namespace detail

XDocKeyword* XDocKeyword::Create() {
  XDocKeyword* keyword = new (std::nothrow) XDocKeyword();
  if (!keyword) throw BaseException(ErrorId::kOutOfMemory);
  keyword->AddRefCount();
  return keyword;
}

int32_t XDocKeyword::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t XDocKeyword::Release() {
  int32_t count = detail::DropRef(m_refCount);
  if (count <= 0) delete this;
  return count;
}

void XDocKeyword::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                                 const unsigned char** attributes) {
  if (!detail::NameIs(name, "Keyword")) return parser->SkipElement();
  detail::Attributes a(attributes);
  m_wordId = a.Long("WordID", m_wordId);
  m_confidence = a.Double("Confidence", m_confidence);
  m_text = a.Text("Text", m_text);
  m_left = a.Long("Left", m_left);
  m_top = a.Long("Top", m_top);
  m_width = a.Long("Width", m_width);
  m_height = a.Long("Height", m_height);
  m_pageNr = a.Long("PageNr", m_pageNr);
  m_id1 = a.Long("ID1", m_id1);
  m_id2 = a.Long("ID2", m_id2);
}

void XDocKeyword::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn

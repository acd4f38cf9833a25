// The document library's members of XDocTextLine: creation, the word list
// and its text, and reading the line from its XML element.
#include "internal/XDocXml.h"
#include "tarn/Exceptions.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"

namespace Tarn {

// Keeps a text line as a list of pointers to words, with its position, indices and tags, and
// builds its text from those words on request. The line has no reference count: it lives from
// Create until Destroy. Reading the XML element sets the line's own values but adds no words.
XDocTextLine* XDocTextLine::Create() { return new XDocTextLine(); }

void XDocTextLine::Destroy() { delete this; }

XDocTextLine::~XDocTextLine() { Clear(); }

// Empties the list of pointers only; the words themselves are neither released nor deleted here.
void XDocTextLine::Clear() { words_.clear(); }

XDocWord* XDocTextLine::GetWord(unsigned int index) const {
  if (index >= words_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(words_.size()));
  }
  return words_[index];
}

std::wstring XDocTextLine::GetText() const {
  std::wstring text;
  for (const XDocWord* word : words_) {
    // Null entries are passed over without a separator, so "a", null, "b" gives "a b".
    if (word == nullptr) continue;
    if (!text.empty()) text += L' ';
    text += word->GetText();
  }
  return text;
}

void XDocTextLine::OnStartElement(XmlSaxParser*, const unsigned char* name, const unsigned char** attributes) {
  // Other elements leave the line untouched.
  if (!detail::NameIs(name, "TextLine")) return;
  const detail::Attributes a(attributes);
  left_ = a.Long("Left", left_);
  top_ = a.Long("Top", top_);
  width_ = a.Long("Width", width_);
  height_ = a.Long("Height", height_);
  index_on_document_ = a.Long("IndexOnDocument", index_on_document_);
  index_on_page_ = a.Long("IndexOnPage", index_on_page_);
  page_index_ = a.Long("PageIndex", page_index_);
  long_tag_ = a.Long("LongTag", long_tag_);
  string_tag_ = a.Text("StringTag", string_tag_);
}

void XDocTextLine::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn

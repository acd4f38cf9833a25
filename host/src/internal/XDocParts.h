// Pieces shared by the document-model readers and the writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/RefCount.h"

namespace Tarn {
class XDocChars;
class XDocWord;
class XDocKeyword;
class XDocSubField;
class XmlSaxParser;
class XDocFieldStateLogs;
class XDocument;
class TarnXmlOutStream;
}  // namespace Tarn

namespace Tarn::detail {

// Reads one "StateLog" element into a new entry of the collection.
void ReadStateLog(const unsigned char** attributes, XDocFieldStateLogs* logs);

// Appends to `target` a new entry (its own reference count) for each entry
// of `source`, with the same values: copies of an owner do not share their
// history with the original. (The entries' assignment copies the reference
// count too, so it cannot serve here.)
void CopyStateLogs(const XDocFieldStateLogs& source, XDocFieldStateLogs& target);

// The child lists that fields, alternatives and sub-fields share; a null
// member is a child the owner does not have.
struct SharedChildren {
  std::vector<XDocWord*>* words = nullptr;
  std::vector<XDocSubField*>* subFields = nullptr;
  std::vector<XDocKeyword*>* keywords = nullptr;
  XDocChars* chars = nullptr;
  XDocFieldStateLogs* stateLogs = nullptr;
};

// Reads a "Word", "WordRef", "SubField", "Keyword", "Chars" or "StateLog"
// child into its list (each new item's creation reference goes to the list);
// any other element, or one the owner has no list for, is skipped. A
// "WordRef" becomes a placeholder word until the document resolves it.
void ReadSharedChild(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes,
                     const SharedChildren& children);

// Word references. Fields, alternatives and sub-fields refer to words that
// live on the pages of a representation; the file names such a word by its
// place: "WordRef" with the representation's index ("Rep"), the page's
// position in that representation ("Page") and the word's position on the
// page ("Index"). While a document is read, each reference is held by a
// placeholder word that carries the place; once the whole document is read,
// ResolveWordReferences puts the loaded word at that place in the
// placeholder's stead (the list takes its own reference on it, as AddWord
// does, and the placeholder is given back).
struct WordPlace {
  int32_t representation = -1;
  int32_t page = -1;
  int32_t index = -1;
};

// A new placeholder (one reference) for the word at the place.
XDocWord* CreateWordReference(const WordPlace& place);
// The place a placeholder stands for; false for a real word.
bool IsWordReference(const XDocWord* word, WordPlace& place);
// Replaces every placeholder among the words of the document's fields and
// locator fields (their alternatives and sub-fields included) by the word
// it names. A place where the document has no word throws XDocException
// kErrorLoad.
void ResolveWordReferences(const XDocument& document);

// Replaces the item at the index: takes a reference on the new item and
// gives back the old one. CollectionException 1001 outside the list.
template <class T>
void ReplaceAt(std::vector<T*>& items, unsigned int index, T* item) {
  T* old = ItemAt(items, index);
  if (!item) throw CollectionException(kCollectionNullItem, int32_t(index), int32_t(items.size()));
  item->AddRefCount();
  items[index] = item;
  old->Release();
}

// Writes the whole document as XML text.
std::string WriteDocument(const XDocument& document);

}  // namespace Tarn::detail

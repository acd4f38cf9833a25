// The members of TextItem and TextStore that every user of the record-search
// types carries: copies, lengths, item access and the store's item list.
#include "tarn/RivoTextStore.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

#include "tarn/RivoException.h"
#include "tarn/platform/Format.h"

namespace Rivo2 {

namespace {

// A zeroed block of length + 1 characters holding a copy of text, or null
// when it cannot be allocated.
wchar_t* AllocateCopy(const wchar_t* text, size_t length) {
  auto* copy = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  // The zeroed extra character already ends the string, so only the text itself is copied. With
  // length 0 the source is never read and may be null.
  if (copy != nullptr && length > 0) std::wmemcpy(copy, text, length);
  return copy;
}

}  // namespace

TextItem::TextItem(const TextItem& other) {
  if (other.text_ != nullptr) text_ = AllocateCopy(other.text_, std::wcslen(other.text_));
}

TextItem& TextItem::operator=(const TextItem& other) {
  if (this == &other) return *this;
  // The new text is allocated before the old one is freed, so a failed allocation throws with this
  // item unchanged. A source without text leaves this item with null.
  wchar_t* copy = nullptr;
  if (other.text_ != nullptr) {
    copy = AllocateCopy(other.text_, std::wcslen(other.text_));
    if (copy == nullptr) throw RivoException(kRivoErrorAllocation);
  }
  std::free(text_);
  text_ = copy;
  return *this;
}

TextItem::~TextItem() {
  if (text_ != nullptr) {
    std::free(text_);
    text_ = nullptr;
  }
}

uint32_t TextItem::GetStrLen() const {
  return text_ == nullptr ? 0 : static_cast<uint32_t>(std::wcslen(text_));
}

wchar_t* TextItem::GetStrPtr(uint16_t* length) {
  *length = static_cast<uint16_t>(GetStrLen());
  return text_;
}

wchar_t* TextItem::GetStrCopy(uint16_t* length) const {
  const uint32_t count = GetStrLen();
  // An item without text has count 0, so the caller gets a block holding only the terminator, not
  // null. The block comes from calloc and is the caller's to free.
  wchar_t* copy = AllocateCopy(text_, count);
  if (copy == nullptr) throw RivoException(kRivoErrorAllocation);
  *length = static_cast<uint16_t>(count);
  return copy;
}

wchar_t* TextItem::GetStr(std::istream* stream, uint16_t* length) {
  // The item lives only for this call and its destructor frees its text, which is why a copy is
  // handed out instead of its pointer.
  TextItem item(stream);
  return item.GetStrCopy(length);
}

TextStore::TextStore(const TextStore& other) : offsets_(other.offsets_), stream_(other.stream_) {
  // With the room reserved up front, push_back cannot fail while it holds a freshly created item
  // that nothing else owns yet.
  items_.reserve(other.items_.size());
  try {
    for (const TextItem* item : other.items_) {
      items_.push_back(item == nullptr ? nullptr : new TextItem(*item));
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the items copied so
    // far must be deleted here.
    Clear();
    throw;
  }
}

TextStore& TextStore::operator=(const TextStore& other) {
  if (this == &other) return *this;
  // The items are duplicated first: if that throws, this store still has its old list. After the
  // swap the local copy holds the emptied list and has nothing to delete.
  TextStore copy(other);
  Clear();
  items_.swap(copy.items_);
  offsets_ = other.offsets_;
  stream_ = other.stream_;
  return *this;
}

TextStore::~TextStore() { Clear(); }

void TextStore::Clear() {
  if (!items_.empty()) {
    for (TextItem*& item : items_) {
      // The store owns its items, so whatever is passed to Insert must come from new and must not
      // be deleted by the caller. Null entries are harmless to delete.
      delete item;
      item = nullptr;
    }
    items_.clear();
  }
}

uint32_t TextStore::Insert(TextItem* item) {
  items_.push_back(item);
  // Returns the new item count, not the index: the first insert returns 1 for the item at index 0.
  return static_cast<uint32_t>(items_.size());
}

uint32_t TextStore::Insert(const wchar_t* text) {
  return Insert(new (std::nothrow) TextItem(text));
}

uint32_t TextStore::GetSize() const {
  // Items held in memory take precedence; the offsets are counted only while the item list is
  // empty.
  return items_.empty() ? static_cast<uint32_t>(offsets_.size()) : static_cast<uint32_t>(items_.size());
}

uint32_t TextStore::GetTextItemLen(uint32_t index) const {
  // With a stream set, the length is looked up through it and the in-memory list is not consulted.
  if (stream_ != nullptr) return GetTextItemLen(stream_, index);
  if (index >= items_.size() || items_[index] == nullptr) return 0;
  return items_[index]->GetStrLen();
}

wchar_t* TextStore::GetTextItemPtr(uint32_t index, uint8_t* length) {
  *length = 0;
  if (index >= items_.size() || items_[index] == nullptr) return nullptr;
  uint16_t full = 0;
  // The pointer is the item's own buffer: it must not be freed by the caller and ends with the
  // item.
  wchar_t* text = items_[index]->GetStrPtr(&full);
  *length = static_cast<uint8_t>(full);
  return text;
}

wchar_t* TextStore::GetTextItemCopy(uint32_t index, uint8_t* length) const {
  if (stream_ != nullptr) return GetTextItem(stream_, index, length);
  *length = 0;
  if (index >= items_.size() || items_[index] == nullptr) return nullptr;
  uint16_t full = 0;
  wchar_t* copy = items_[index]->GetStrCopy(&full);
  *length = static_cast<uint8_t>(full);
  return copy;
}

void TextStore::PrintTextItem(TextItem* item) {
  uint16_t length = 0;
  const wchar_t* text = item == nullptr ? nullptr : item->GetStrPtr(&length);
  // The text is wide: in this narrow format %S is the wide string.
  const std::string line =
      tarn::platform::FormatA("tetxItem: %S slen = %u \n", text, static_cast<unsigned>(length));
  std::fputs(line.c_str(), stderr);
}

}  // namespace Rivo2

// The strings of a record-search index: TextItem holds one zero-terminated
// wide text allocated with the C allocator (callers free the copies they get
// with free()), and TextStore holds the items of an index, either in memory
// or, once opened on a stream, as offsets into that stream.
//
// Stream form of one item: a 16-bit little-endian count of UTF-16 units, then
// the units (UTF-16LE), no terminator. Stream form of a store: a 32-bit
// little-endian item count, then the items in order. Opening a store scans
// the stream once to record where each item starts (O(n) in the stream size);
// reading an item then seeks to it.
//
// Copies are deep: a copied or assigned item gets its own text, a copied
// store its own items, so each object frees only what it owns.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "tarn/platform/Export.h"

namespace Rivo2 {

class TARN_EXPORT TextItem {
 public:
  TextItem() = default;
  // Copies the text (a null text gives an empty item); a failed allocation
  // leaves the item without text.
  explicit TextItem(const wchar_t* text);
  // Reads one item at the stream's position; throws RivoException
  // (kRivoErrorIndexFile) when the stream ends early.
  explicit TextItem(std::istream* stream);
  TextItem(const TextItem& other);
  TextItem& operator=(const TextItem& other);
  ~TextItem();

  // Number of characters up to the terminating zero (0 without text).
  uint32_t GetStrLen() const;
  // The item's own text, with its length truncated to 16 bits.
  wchar_t* GetStrPtr(uint16_t* length);
  // A zeroed copy of length + 1 characters that the caller frees with free();
  // throws RivoException(5) when it cannot be allocated.
  wchar_t* GetStrCopy(uint16_t* length) const;
  // Reads an item from the stream and returns a copy of its text as GetStrCopy.
  static wchar_t* GetStr(std::istream* stream, uint16_t* length);

  // Writes the item in its stream form; the text is cut at 65535 UTF-16 units.
  void Write(std::ostream& stream) const;

 private:
  wchar_t* text_ = nullptr;
};

class TARN_EXPORT TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore& other);
  TextStore& operator=(const TextStore& other);
  ~TextStore();

  // Appends the item (the store takes ownership); returns the new item count.
  uint32_t Insert(TextItem* item);
  // Appends a new item made from the text (a null entry when it cannot be
  // allocated); returns the new item count.
  uint32_t Insert(const wchar_t* text);

  // The item count, or the number of items of the opened stream.
  uint32_t GetSize() const;
  // Length of item index; 0 for an index outside the store.
  uint32_t GetTextItemLen(uint32_t index) const;
  // The text of item index and its length in the low 8 bits; null (length 0)
  // for an index outside the store or a null entry.
  wchar_t* GetTextItemPtr(uint32_t index, uint8_t* length);
  // A copy of item index that the caller frees with free(), and its length in
  // the low 8 bits; null (length 0) for an index outside the store.
  wchar_t* GetTextItemCopy(uint32_t index, uint8_t* length) const;
  // Writes "tetxItem: <text> slen = <length> \n" to the standard error stream.
  static void PrintTextItem(TextItem* item);

  // Writes the in-memory items in the store's stream form.
  void Save(std::ostream& stream) const;
  // Serves the items from a stream written by Save from now on (the stream is
  // not owned and must outlive the store's use of it). Throws RivoException
  // (kRivoErrorIndexFile) for a malformed stream; the store is then unchanged.
  void Open(std::istream* stream);

  // Stream forms of the two item reads: the length and a copy of item index.
  uint32_t GetTextItemLen(std::istream* stream, uint32_t index) const;
  wchar_t* GetTextItem(std::istream* stream, uint32_t index, uint8_t* length) const;

 private:
  void Clear();

  std::vector<TextItem*> items_;    // owned; an entry may be null
  std::vector<uint64_t> offsets_;   // where each item starts in stream_
  std::istream* stream_ = nullptr;  // not owned
};

}  // namespace Rivo2

// Reference counts and lists of counted items: atomic increments and
// decrements of the plain 32-bit reference counts that
// the document-model classes keep among their members.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "tarn/Collection.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"

namespace Tarn::detail {

inline int32_t AddRef(int32_t& count) { return std::atomic_ref<int32_t>(count).fetch_add(1) + 1; }
inline int32_t DropRef(int32_t& count) { return std::atomic_ref<int32_t>(count).fetch_sub(1) - 1; }

// Releases every item of a list of reference-counted pointers and empties it.
template <class List>
void ReleaseAll(List& items) {
  List taken;
  taken.swap(items);
  for (auto* item : taken) item->Release();
}

// The element at the index of a list; CollectionException 1001 outside it.
template <class T>
const T& ElementAt(const std::vector<T>& items, unsigned int index) {
  if (index >= items.size())
    throw CollectionException(ErrorId::kCollectionIndex, int32_t(index), int32_t(items.size()));
  return items[index];
}

template <class T>
T* ItemAt(const std::vector<T*>& items, unsigned int index) {
  return ElementAt(items, index);
}

// Appends an item and takes a reference on it; a null item is refused. The
// list grows first, so a list that cannot grow leaves the count unchanged.
template <class T>
void AddWithReference(std::vector<T*>& items, T* item) {
  if (!item) throw CollectionException(kCollectionNullItem, int32_t(items.size()), int32_t(items.size()));
  items.push_back(item);
  item->AddRefCount();
}

// Appends a newly made item (a Create or Clone result), the list taking over
// its creation reference; a list that cannot grow releases the item before
// the failure passes on. Answers the item.
template <class T>
T* AppendCreated(std::vector<T*>& items, T* created) {
  Held<T> held(created);
  items.push_back(created);
  return held.Take();
}

// Removes the item at the index and releases it.
template <class T>
void RemoveAt(std::vector<T*>& items, unsigned int index) {
  T* item = ItemAt(items, index);
  items.erase(items.begin() + index);
  item->Release();
}

}  // namespace Tarn::detail

// Collection<T>: the owning, reference-counted list of reference-counted
// items that the document and project models use for their item lists.
//
// Every pointer in the list holds one reference on its item, taken when the
// item is appended or inserted and given back when it is removed or the list
// is cleared. A collection made by Create() starts with one reference and
// deletes itself when its count falls below 1. Indexed operations test the
// signed index against the count before anything changes, so a refused call
// leaves the list and the item's reference count as they were.
//
// Only the collection's own reference count is atomic; the item list is not
// locked and its operations must not run concurrently with each other.
//
// T must offer AddRefCount() and Release().
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "tarn/Exceptions.h"

namespace Tarn {

// A null item handed to AppendItem/InsertItem: refused before any change,
// carrying the position asked for and the item count.
inline constexpr int32_t kCollectionNullItem = 1004;

template <class T>
class Collection {
 public:
  static Collection* Create() {
    Collection* collection = new (std::nothrow) Collection();
    if (collection == nullptr) throw BaseException(ErrorId::kOutOfMemory);
    collection->AddRefCount();
    return collection;
  }

  // Copies keep the reference-count value and share the item pointers; no
  // reference is taken on the items.
  Collection(const Collection& other)
      : m_refCount(other.m_refCount.load()), m_items(other.m_items) {}
  Collection& operator=(const Collection& other) {
    if (this != &other) {
      m_refCount.store(other.m_refCount.load());
      m_items = other.m_items;
    }
    return *this;
  }

  virtual void AddRefCount() { m_refCount.fetch_add(1); }

  virtual void Release() {
    if (m_refCount.fetch_sub(1) - 1 <= 0) delete this;
  }

  // Gives back the reference of every item, in order, and empties the list.
  virtual void Clear() {
    for (T* item : m_items) item->Release();
    m_items.clear();
  }

  unsigned int GetCount() const { return static_cast<unsigned int>(m_items.size()); }

  // The item at the index; no reference is added for the caller.
  T* GetItem(int32_t index) const {
    CheckIndex(index, Count());
    return m_items[static_cast<size_t>(index)];
  }

  // The list grows before the item's count does: a list that cannot grow
  // leaves the count unchanged.
  void AppendItem(T* item) {
    CheckItem(item, Count());
    m_items.push_back(item);
    item->AddRefCount();
  }

  // Inserts before the position; index == count appends.
  void InsertItem(int32_t index, T* item) {
    CheckIndex(index, Count() + 1);
    CheckItem(item, index);
    m_items.insert(m_items.begin() + index, item);
    item->AddRefCount();
  }

  // Releases the item first, then erases its pointer.
  void RemoveItem(int32_t index) {
    CheckIndex(index, Count());
    m_items[static_cast<size_t>(index)]->Release();
    m_items.erase(m_items.begin() + index);
  }

 protected:
  Collection() = default;
  virtual ~Collection() { Clear(); }

  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

  // Refuses an index outside 0..limit-1 with error 1001, the index and the
  // current item count.
  void CheckIndex(int32_t index, int32_t limit) const {
    if (index < 0 || index >= limit)
      throw CollectionException(ErrorId::kCollectionIndex, index, Count());
  }

  void CheckItem(const T* item, int32_t index) const {
    if (item == nullptr) throw CollectionException(kCollectionNullItem, index, Count());
  }

  std::atomic<int32_t> m_refCount{0};
  std::vector<T*> m_items;
};

}  // namespace Tarn

// CollectionEx<T>: a Collection with item ids and item names. It hands out
// increasing ids from its next-id counter, finds, removes and renames items
// by id or by name, and makes names unique by appending a number.
//
// Ids are not stored by the collection: an item's id is whatever its GetId()
// returns, and the next id is only the counter callers draw new ids from (it
// is not lowered by removals, only reset by Clear or set by SetNextId when a
// list is read back). Names compare by exact, case-sensitive equality.
// Searches run from position 0 and act on the first match. Every refused
// call leaves the list and the items' reference counts unchanged.
//
// T must offer AddRefCount(), Release(), GetId(), GetName() and SetName().
// Lookups are linear in the item count; GetUniqueName tries at most count + 1
// candidates, so it is quadratic in the count and always terminates.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "tarn/Collection.h"

namespace Tarn {

template <class T>
class CollectionEx : public Collection<T> {
 public:
  static CollectionEx* Create() {
    CollectionEx* collection = new (std::nothrow) CollectionEx();
    if (collection == nullptr) throw BaseException(ErrorId::kOutOfMemory);
    collection->AddRefCount();
    return collection;
  }

  CollectionEx(const CollectionEx& other) = default;
  CollectionEx& operator=(const CollectionEx& other) = default;

  // Releases every item and restarts the ids at 0.
  void Clear() override {
    Collection<T>::Clear();
    m_nextId = 0;
  }

  // The current next id; with increment set, the stored value grows by one
  // after it has been read.
  int32_t GetNextId(bool increment) {
    const int32_t id = m_nextId;
    if (increment) ++m_nextId;
    return id;
  }
  void SetNextId(int32_t id) { m_nextId = id; }

  bool ItemExistsById(int32_t id) const { return FindById(id) >= 0; }
  bool ItemExistsByName(const std::wstring& name) const { return FindByName(name) >= 0; }

  T* GetItemById(int32_t id) const { return this->m_items[IndexById(id)]; }
  T* GetItemByName(const std::wstring& name) const { return this->m_items[IndexByName(name)]; }
  int32_t GetIndexById(int32_t id) const { return static_cast<int32_t>(IndexById(id)); }

  void RemoveItemById(int32_t id) { RemoveAt(IndexById(id)); }
  void RemoveItemByName(const std::wstring& name) { RemoveAt(IndexByName(name)); }

  // Renames the item at the position; the new name is not tested for
  // uniqueness.
  void RenameItem(int32_t index, const std::wstring& name) {
    this->CheckIndex(index, this->Count());
    this->m_items[static_cast<size_t>(index)]->SetName(name);
  }

  // Leaves a name that no item has unchanged; otherwise appends the smallest
  // number n >= 1 for which the name followed by n is free ("Zone" next to
  // "Zone" and "Zone1" becomes "Zone2"). Built on dynamic strings, so any
  // length of name works; among count + 1 candidates one is always free.
  void GetUniqueName(std::wstring& name) const {
    if (!ItemExistsByName(name)) return;
    for (uint64_t n = 1;; ++n) {
      std::wstring candidate = name + std::to_wstring(n);
      if (!ItemExistsByName(candidate)) {
        name = std::move(candidate);
        return;
      }
    }
  }

 protected:
  CollectionEx() = default;
  ~CollectionEx() override = default;

  int32_t FindById(int32_t id) const {
    for (size_t i = 0; i < this->m_items.size(); ++i)
      if (this->m_items[i]->GetId() == id) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t FindByName(const std::wstring& name) const {
    for (size_t i = 0; i < this->m_items.size(); ++i)
      if (this->m_items[i]->GetName() == name) return static_cast<int32_t>(i);
    return -1;
  }

  // Position of the first item with the id, or error 1002 with the id.
  size_t IndexById(int32_t id) const {
    const int32_t index = FindById(id);
    if (index < 0) throw CollectionException(ErrorId::kCollectionId, id);
    return static_cast<size_t>(index);
  }
  // Position of the first item with the name, or error 1003 with the name.
  size_t IndexByName(const std::wstring& name) const {
    const int32_t index = FindByName(name);
    if (index < 0) throw CollectionException(ErrorId::kCollectionName, name);
    return static_cast<size_t>(index);
  }

  void RemoveAt(size_t index) {
    this->m_items[index]->Release();
    this->m_items.erase(this->m_items.begin() + static_cast<std::ptrdiff_t>(index));
  }

  int32_t m_nextId = 0;
};

}  // namespace Tarn

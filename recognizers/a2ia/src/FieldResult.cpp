/*
 * Manages the lifetime of reference-counted field results and of the map that holds them by id. A
 * result gives back its characters when its last reference goes. The map holds one reference per
 * entry: a copy adds its own, and clearing or destroying the map releases them.
 */
#include "tarn/FieldResult.h"

#include <new>

#include "tarn/Exceptions.h"
#include "tarn/XDocChars.h"

namespace Tarn {

FieldResult* FieldResult::Create(const std::wstring& text, double confidence, XDocChars* characters,
                                 int pageIndex) {
  FieldResult* result = new (std::nothrow) FieldResult(text, confidence, characters, pageIndex);
  if (result == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return result;
}

void FieldResult::Release() {
  if (--m_refCount < 1) delete this;
}

FieldResult::~FieldResult() {
  if (m_characters != nullptr) m_characters->Release();
}

FieldResultMap::FieldResultMap(const FieldResultMap& other) : std::map<int32_t, FieldResult*>(other) {
  for (auto& [id, result] : *this) result->AddRefCount();
}

FieldResultMap& FieldResultMap::operator=(const FieldResultMap& other) {
  // Without this test, Clear would empty the source as well when a map is assigned to itself.
  if (this == &other) return *this;
  Clear();
  std::map<int32_t, FieldResult*>::operator=(other);
  for (auto& [id, result] : *this) result->AddRefCount();
  return *this;
}

FieldResultMap::~FieldResultMap() { Clear(); }

void FieldResultMap::Clear() {
  for (auto& [id, result] : *this) result->Release();
  clear();
}

// The map takes over the caller's reference instead of adding one; a result already stored under
// the id is released.
void FieldResultMap::Put(int32_t id, FieldResult* result) {
  auto [it, inserted] = emplace(id, result);
  if (!inserted) {
    it->second->Release();
    it->second = result;
  }
}

}  // namespace Tarn

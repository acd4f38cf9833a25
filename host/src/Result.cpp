// The host's classification result types.
#include "tarn/Result.h"

#include <algorithm>
#include <new>

#include "tarn/Exceptions.h"

namespace Tarn {

namespace {

// A failed allocation surfaces as a BaseException, not as std::bad_alloc. The reference is counted
// before the object is returned, so the caller already owns one and must give it back.
template <class T, class... Args>
T* CreateWithReference(Args... args) {
  T* object = new (std::nothrow) T(args...);
  if (object == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  object->AddRefCount();
  return object;
}

}  // namespace

uint32_t Result::GetFinalClassCount() const {
  uint32_t count = 0;
  for (const IndexedResult& item : GetBestResults(0)) count += item.GetResType() == kResultFinal ? 1 : 0;
  return count;
}

// Counts i down over the final items only, in the order GetBestResults gives them. With items 7
// (final), 3 (not final) and 9 (final), i = 0 gives 7, i = 1 gives 9 and i = 2 gives 0. Class 0
// may also be a real answer, so check i against GetFinalClassCount.
uint32_t Result::GetFinalClassId(uint32_t i) const {
  for (const IndexedResult& item : GetBestResults(0)) {
    if (item.GetResType() != kResultFinal) continue;
    if (i == 0) return item.GetIndex();
    --i;
  }
  return 0;
}

// ---- SparseResult ----

RepTag SparseResult::GetDefaultTag() { return MakeRepTag("Sres"); }

SparseResult* SparseResult::Create() {
  // The local derived type lets the shared template construct the object even where the base
  // constructor is not public.
  struct Made : SparseResult {};
  return CreateWithReference<Made>();
}

SparseResult* SparseResult::Create(RepTag tag) {
  struct Made : SparseResult {
    explicit Made(RepTag t) : SparseResult(t) {}
  };
  return CreateWithReference<Made>(tag);
}

float SparseResult::GetResult(uint32_t classId) const {
  for (const IndexedResult& item : m_results) {
    if (item.GetIndex() == classId) return item.GetValue();
  }
  return 0.0f;
}

std::vector<IndexedResult> SparseResult::GetBestResults(uint32_t) const { return m_results; }

eResultType SparseResult::GetResultType(uint32_t classId) const {
  for (const IndexedResult& item : m_results) {
    if (item.GetIndex() == classId) return item.GetResType();
  }
  return kResultNone;
}

// Updating in place keeps at most one item per class, which the lookups rely on when they stop at
// the first match.
void SparseResult::SetResultItem(uint32_t classId, float value, eResultType type) {
  for (IndexedResult& item : m_results) {
    if (item.GetIndex() == classId) {
      item.Set(classId, value, type);
      return;
    }
  }
  m_results.emplace_back(classId, value, type);
}

// A clone is a new object with its own single reference (a copy
// construction would carry over the original's reference count).
Result* SparseResult::Clone() const {
  // Carries the tag over; the plain Create would not receive it.
  RepTag tag;
  tag.id = GetTagId();
  SparseResult* copy = Create(tag);
  copy->m_results = m_results;
  return copy;
}

// ---- FullResult ----

RepTag FullResult::GetDefaultTag() { return MakeRepTag("Fres"); }

FullResult* FullResult::Create() {
  struct Made : FullResult {};
  return CreateWithReference<Made>();
}

FullResult* FullResult::Create(RepTag tag) {
  struct Made : FullResult {
    explicit Made(RepTag t) : FullResult(t) {}
  };
  return CreateWithReference<Made>(tag);
}

float FullResult::GetResult(uint32_t classId) const {
  return classId < m_items.size() ? m_items[classId].GetValue() : 0.0f;
}

eResultType FullResult::GetResultType(uint32_t classId) const {
  return classId < m_items.size() ? m_items[classId].GetResType() : kResultNone;
}

// The index in m_items is the class id, so it is put back into each item here. Unset slots are
// left out, equal values stay in ascending id order, and a count of 0 means no limit.
std::vector<IndexedResult> FullResult::GetBestResults(uint32_t count) const {
  std::vector<IndexedResult> best;
  for (uint32_t id = 0; id < m_items.size(); ++id) {
    if (m_items[id].GetResType() != kResultNone) best.emplace_back(id, m_items[id].GetValue(), m_items[id].GetResType());
  }
  std::stable_sort(best.begin(), best.end(), [](const IndexedResult& a, const IndexedResult& b) {
    return a.GetValue() > b.GetValue();
  });
  if (count != 0 && best.size() > count) best.resize(count);
  return best;
}

void FullResult::SetResultItem(uint32_t classId, float value, eResultType type) {
  if (classId >= m_items.size()) {
    // Ids skipped by the growth must read as unset. Setting class 4 in an empty result makes five
    // slots, with 0 to 3 holding kResultNone. Memory therefore follows the highest id, not the
    // number of classes set.
    FullResultItem empty;
    empty.Set(0.0f, kResultNone);
    m_items.resize(static_cast<size_t>(classId) + 1, empty);
  }
  m_items[classId].Set(value, type);
}

Result* FullResult::Clone() const {
  RepTag tag;
  tag.id = GetTagId();
  FullResult* copy = Create(tag);
  copy->m_items = m_items;
  return copy;
}

}  // namespace Tarn

// The record-search engine's own members of the result types: creation and
// reference counting of ResultsStore, its sort by score, the checked
// initialisation of a result, the index-word check and the error texts.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "tarn/RivoException.h"
#include "tarn/RivoResults.h"

namespace Rivo2 {

void ValidateRWIndexArgs(uint32_t first, uint32_t second) {
  if (first > RWIndex_t::kFirstMask || second >= RWIndex_t::kSecondLimit) {
    throw RivoException(kRivoErrorIndexArgs);
  }
}

int32_t ResItem64::Init(float score, uint64_t id) {
  constexpr double kHighest = 65535 * kScoreUnit;
  rec_id_ = id;
  if (std::isnan(score)) {
    score_ = 0;
    return -1;
  }
  const double clamped = std::clamp(static_cast<double>(score), 0.0, kHighest);
  score_ = clamped == kHighest ? 65535 : EncodeScore(clamped);
  return clamped == static_cast<double>(score) ? 0 : -1;
}

ResultsStore* ResultsStore::Create() {
  auto* store = new (std::nothrow) ResultsStore();
  if (store == nullptr) throw RivoException(kRivoErrorAllocation);
  return store;
}

ResultsStore::~ResultsStore() = default;

int32_t ResultsStore::AddRefCount() { return ++ref_count_; }

int32_t ResultsStore::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

void ResultsStore::SortInScore() {
  if (sorted_in_score_) return;
  std::stable_sort(results_.begin(), results_.end(), [](const ResItem64& a, const ResItem64& b) {
    return a.GetScoreInt() > b.GetScoreInt();
  });
  sorted_in_score_ = true;
  sorted_in_id_ = false;
}

RivoException::~RivoException() = default;

std::wstring RivoException::GetErrorDescription() const {
  return L"Record search: " + BaseException::GetErrorDescription();
}

}  // namespace Rivo2

namespace Rivo1 {

RivoException::~RivoException() = default;

std::wstring RivoException::GetErrorDescription() const {
  return L"Record search (version 1): " + BaseException::GetErrorDescription();
}

}  // namespace Rivo1

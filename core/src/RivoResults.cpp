// The result-list members of the record-search client types that every user
// carries: ResItem64's initialising constructor and ResultsStore's list
// operations. Every change of the results marks the store unsorted.
#include "tarn/RivoResults.h"

namespace Rivo2 {

ResItem64::ResItem64(float score, uint64_t id, int32_t* result) {
  const int32_t code = Init(score, id);
  if (result != nullptr) *result = code;
}

ResultsStore::ResultsStore(const ResultsStore& other)
    : results_(other.results_),
      search_results_(other.search_results_),
      search_count_(other.search_count_),
      sorted_in_score_(other.sorted_in_score_),
      sorted_in_id_(other.sorted_in_id_) {}

void ResultsStore::clear() {
  results_.clear();
  MarkChanged();
}

unsigned int ResultsStore::push_back(ResItem64& item) {
  results_.push_back(item);
  MarkChanged();
  return size();
}

void ResultsStore::SetResults(std::vector<ResItem64> results) {
  results_ = std::move(results);
  MarkChanged();
}

void ResultsStore::InsertResults(std::vector<ResItem64>& results) {
  // Copy first: the argument may be this store's own list.
  const std::vector<ResItem64> added(results);
  results_.insert(results_.end(), added.begin(), added.end());
  MarkChanged();
}

void ResultsStore::Insert(ResultsStore& other) { InsertResults(other.results_); }

void ResultsStore::Init(const ResultsStore& other) {
  if (this == &other) return;
  results_ = other.results_;
  sorted_in_score_ = other.sorted_in_score_;
  sorted_in_id_ = other.sorted_in_id_;
}

uint64_t ResultsStore::GetBestRecID() {
  if (results_.empty()) return 0;
  Sort();
  return results_.front().GetRecID();
}

float ResultsStore::GetBestScore() {
  if (results_.empty()) return 0.0f;
  Sort();
  return results_.front().GetScore();
}

}  // namespace Rivo2

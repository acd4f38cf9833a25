// The record-search engine's own members of RivoQuery: creation, reference
// counting and the insertion of query words.
#include <new>

#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"

namespace Rivo2 {

RivoQuery::RivoQuery(eQueryType type) : evaluation_type_(type) {}

RivoQuery::~RivoQuery() = default;

RivoQuery* RivoQuery::Create(eQueryType type) {
  auto* query = new (std::nothrow) RivoQuery(type);
  if (query == nullptr) throw RivoException(kRivoErrorAllocation);
  return query;
}

int32_t RivoQuery::AddRefCount() { return ++ref_count_; }

int32_t RivoQuery::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

uint32_t RivoQuery::InsertQueryWord(const std::wstring& word, float weight, _eStrType type,
                                    uint16_t targetField, uint16_t group) {
  words_.push_back(word);
  weights_.push_back(weight);
  string_types_.push_back(type);
  target_fields_.push_back(targetField);
  groups_.push_back(group);
  // Each inserted word counts once in the query.
  query_counts_.push_back(1);
  return static_cast<uint32_t>(words_.size());
}

}  // namespace Rivo2

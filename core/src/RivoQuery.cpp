// The copy members of RivoQuery that every user of the record-search types
// carries: lists element by element, both per-field tables whole.
#include "tarn/RivoQuery.h"

#include <algorithm>

namespace Rivo2 {

// Copying goes through one shared routine: the copy constructor calls CopyMembers on a fresh
// object, and the assignment operator calls it only for a different source. A field added to the
// class has to be added there too, or copies will silently lack it.
RivoQuery::RivoQuery(const RivoQuery& other) { CopyMembers(other); }

RivoQuery& RivoQuery::operator=(const RivoQuery& other) {
  // Self-assignment must not reach std::copy, whose destination may not lie inside its source
  // range.
  if (this != &other) CopyMembers(other);
  return *this;
}

void RivoQuery::CopyMembers(const RivoQuery& other) {
  params_ = other.params_;
  merge_result_ = other.merge_result_;
  merge_op_ = other.merge_op_;
  merge_threshold_ = other.merge_threshold_;
  store_merge_data_ = other.store_merge_data_;
  auto_query_splitting_ = other.auto_query_splitting_;
  evaluation_type_ = other.evaluation_type_;
  words_ = other.words_;
  target_fields_ = other.target_fields_;
  query_counts_ = other.query_counts_;
  groups_ = other.groups_;
  string_types_ = other.string_types_;
  weights_ = other.weights_;
  // Plain arrays have no assignment operator, so their elements are copied one by one.
  std::copy(std::begin(other.target_weights_), std::end(other.target_weights_), target_weights_);
  std::copy(std::begin(other.target_masks_), std::end(other.target_masks_), target_masks_);
  target_weights_set_ = other.target_weights_set_;
  target_masks_set_ = other.target_masks_set_;
}

const std::wstring& RivoQuery::GetQueryWord(uint32_t i) const {
  // Being static, the empty string outlives the call, so the reference returned for an index past
  // the last word stays valid.
  static const std::wstring kEmpty;
  return i < words_.size() ? words_[i] : kEmpty;
}

}  // namespace Rivo2

// The copy members of RecordSearch: the parameters, the modules and the
// records; the reference count stays with each object.
#include "tarn/RecordSearch.h"

namespace Rivo2 {

RecordSearch::RecordSearch(const RecordSearch& other)
    : TaskAction(other),
      has_head_(other.has_head_),
      active_(other.active_),
      params_(other.params_),
      modules_(other.modules_),
      records_(other.records_) {}

RecordSearch& RecordSearch::operator=(const RecordSearch& other) {
  if (this == &other) return *this;
  has_head_ = other.has_head_;
  active_ = other.active_;
  params_ = other.params_;
  modules_ = other.modules_;
  records_ = other.records_;
  pair_index_.reset();
  return *this;
}

}  // namespace Rivo2

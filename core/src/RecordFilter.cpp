// The copy members of RecordFilter that every user carries: the pairs by
// value and the settings; the reference count stays with each object.
#include "tarn/RecordFilter.h"

namespace Tarn {

RecordFilter::RecordFilter(const RecordFilter& other)
    : substitution_pairs_(other.substitution_pairs_),
      delimiter_chars_(other.delimiter_chars_),
      remove_chars_(other.remove_chars_),
      convert_to_lower_case_(other.convert_to_lower_case_),
      keep_empty_fields_(other.keep_empty_fields_),
      handle_quotes_(other.handle_quotes_) {}

RecordFilter& RecordFilter::operator=(const RecordFilter& other) {
  if (this == &other) return *this;
  substitution_pairs_ = other.substitution_pairs_;
  delimiter_chars_ = other.delimiter_chars_;
  remove_chars_ = other.remove_chars_;
  convert_to_lower_case_ = other.convert_to_lower_case_;
  keep_empty_fields_ = other.keep_empty_fields_;
  handle_quotes_ = other.handle_quotes_;
  return *this;
}

}  // namespace Tarn

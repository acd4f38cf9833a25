// The value filter through which record-search clients read text records:
// RecordFilter splits a line into fields at its delimiter characters and
// cleans each field (characters to remove, lower case, substitution pairs);
// SubstitutionPair is one search text with its replacement.
//
// Filtering a text removes every character of the remove set, converts it to
// lower case when asked and trims spaces and tabs at both ends. Substituting
// applies the pairs in their order, each replacing every occurrence of its
// search text left to right (replaced text is not searched again). Splitting
// cuts at any delimiter character; with quote handling a field that begins
// with '"' runs to the closing quote (delimiters inside it do not cut, a
// doubled quote stands for one quote and the quotes are dropped). Each field
// is filtered and substituted; empty fields are dropped unless kept.
// Costs are linear in the text length times the number of pairs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT SubstitutionPair {
 public:
  SubstitutionPair(const std::wstring& first, const std::wstring& second) {
    first_ = first;
    second_ = second;
  }
  SubstitutionPair(const SubstitutionPair&) = default;
  SubstitutionPair& operator=(const SubstitutionPair&) = default;
  ~SubstitutionPair() = default;

  const std::wstring& GetFirst() const { return first_; }
  const std::wstring& GetSecond() const { return second_; }

 private:
  std::wstring first_;
  std::wstring second_;
};

// Reference counted: Create returns a filter holding one reference, Release
// deletes it when the last one goes. A copy starts with one reference of its
// own; an assigned-to filter keeps its count.
class TARN_EXPORT RecordFilter {
 public:
  // Throws BaseException(5) when the filter cannot be allocated.
  static RecordFilter* Create();
  int32_t AddRefCount();
  int32_t Release();

  RecordFilter();
  RecordFilter(const RecordFilter& other);
  RecordFilter& operator=(const RecordFilter& other);
  virtual ~RecordFilter();

  unsigned int GetSubstitutionPairCount() const {
    return static_cast<unsigned int>(substitution_pairs_.size());
  }
  const std::wstring& GetDelimiterChars() const { return delimiter_chars_; }
  void SetDelimiterChars(const std::wstring& chars) { delimiter_chars_ = chars; }
  const std::wstring& GetRemoveChars() const { return remove_chars_; }
  void SetRemoveChars(const std::wstring& chars) { remove_chars_ = chars; }
  bool GetConvertToLowerCase() const { return convert_to_lower_case_; }
  void SetConvertToLowerCase(bool on) { convert_to_lower_case_ = on; }
  bool GetKeepEmptyFields() const { return keep_empty_fields_; }
  void SetKeepEmptyFields(bool on) { keep_empty_fields_ = on; }
  bool GetHandleQuotes() const { return handle_quotes_; }
  void SetHandleQuotes(bool on) { handle_quotes_ = on; }

  // Appends a pair; a pair with an empty search text is kept but never applied.
  void AddSubstitutionPair(const std::wstring& first, const std::wstring& second);
  // Removes the pair at the index; throws OutOfBoundsException(8, index,
  // count) for an index at or beyond the count.
  void RemoveSubstitutionPair(unsigned int index);
  // The pair at the index; the same exception outside the list.
  const SubstitutionPair& GetSubstitutionPair(unsigned int index) const;

  // Clears parts and fills it with the fields of the line; returns their number.
  unsigned int SplitLine(const std::wstring& line, std::vector<std::wstring>& parts) const;
  std::wstring FilterString(const std::wstring& text) const;
  std::wstring SubstituteString(const std::wstring& text) const;

 private:
  void CheckPairIndex(unsigned int index) const;

  std::vector<SubstitutionPair> substitution_pairs_;
  std::wstring delimiter_chars_;
  std::wstring remove_chars_;
  int32_t ref_count_ = 1;
  bool convert_to_lower_case_ = false;
  bool keep_empty_fields_ = false;
  bool handle_quotes_ = false;
};

}  // namespace Tarn

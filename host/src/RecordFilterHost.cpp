// The host's members of RecordFilter: creation and reference counting, the
// pair list, and the splitting, filtering and substitution described in
// RecordFilter.h.
#include <new>

#include "internal/WideCase.h"
#include "tarn/Exceptions.h"
#include "tarn/RecordFilter.h"

namespace Tarn {

namespace {

constexpr int32_t kErrorAllocation = 5;
constexpr int32_t kErrorIndex = 8;
constexpr wchar_t kQuote = L'"';

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// The defaulted constructor and destructor stand here rather than inline, while objects are made
// through Create() and ended through Release().
RecordFilter::RecordFilter() = default;

RecordFilter::~RecordFilter() = default;

RecordFilter* RecordFilter::Create() {
  // The nothrow form yields null when the object itself cannot be allocated, which becomes the
  // library's own exception, so callers never get null back.
  auto* filter = new (std::nothrow) RecordFilter();
  if (filter == nullptr) throw BaseException(kErrorAllocation);
  return filter;
}

int32_t RecordFilter::AddRefCount() { return ++ref_count_; }

int32_t RecordFilter::Release() {
  // The count is kept in a local because the member is gone once the object deletes itself.
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

void RecordFilter::AddSubstitutionPair(const std::wstring& first, const std::wstring& second) {
  substitution_pairs_.emplace_back(first, second);
}

// Valid indexes run from 0 to size - 1. The index is unsigned, so a negative value passed in
// arrives as a huge one and this single comparison rejects it too.
void RecordFilter::CheckPairIndex(unsigned int index) const {
  if (index >= substitution_pairs_.size()) {
    throw OutOfBoundsException(kErrorIndex, static_cast<int32_t>(index),
                               static_cast<int32_t>(substitution_pairs_.size()));
  }
}

void RecordFilter::RemoveSubstitutionPair(unsigned int index) {
  CheckPairIndex(index);
  // Later pairs move down by one, so indexes held by a caller shift, while the order in which the
  // remaining pairs are applied stays the same.
  substitution_pairs_.erase(substitution_pairs_.begin() + index);
}

const SubstitutionPair& RecordFilter::GetSubstitutionPair(unsigned int index) const {
  CheckPairIndex(index);
  return substitution_pairs_[index];
}

// Removal comes before trimming, so blanks laid bare by a removed character go as well: with '#'
// to be removed, "# ab #" becomes " ab " and then "ab". Lower-casing comes last, so the characters
// to remove are matched in their original case.
std::wstring RecordFilter::FilterString(const std::wstring& text) const {
  std::wstring kept;
  kept.reserve(text.size());
  for (wchar_t c : text) {
    if (remove_chars_.find(c) == std::wstring::npos) kept.push_back(c);
  }
  size_t begin = 0;
  size_t end = kept.size();
  while (begin < end && IsTrimmed(kept[begin])) ++begin;
  while (end > begin && IsTrimmed(kept[end - 1])) --end;
  kept = kept.substr(begin, end - begin);
  return convert_to_lower_case_ ? detail::ToLowerText(kept) : kept;
}

// Pairs run in list order, each on the result of the one before: with a->b followed by b->c, "a"
// ends as "c".
std::wstring RecordFilter::SubstituteString(const std::wstring& text) const {
  std::wstring result = text;
  for (const SubstitutionPair& pair : substitution_pairs_) {
    const std::wstring& search = pair.GetFirst();
    // An empty search text would match without moving `from` forward, and the loop below would
    // never end.
    if (search.empty()) continue;
    std::wstring replaced;
    size_t from = 0;
    for (size_t at = result.find(search); at != std::wstring::npos; at = result.find(search, from)) {
      replaced.append(result, from, at - from);
      replaced.append(pair.GetSecond());
      // The search goes on behind the match in the old text, so inserted text is not searched
      // again by the same pair, and a->aa ends.
      from = at + search.size();
    }
    replaced.append(result, from, std::wstring::npos);
    result.swap(replaced);
  }
  return result;
}

unsigned int RecordFilter::SplitLine(const std::wstring& line, std::vector<std::wstring>& parts) const {
  parts.clear();
  auto is_delimiter = [this](wchar_t c) { return delimiter_chars_.find(c) != std::wstring::npos; };
  auto add_field = [&](const std::wstring& raw) {
    std::wstring field = SubstituteString(FilterString(raw));
    // Emptiness is judged after filtering and substitution, so a field of blanks alone counts as
    // empty unless a pair fills it.
    if (keep_empty_fields_ || !field.empty()) parts.push_back(std::move(field));
  };

  std::wstring field;
  size_t i = 0;
  // An empty line gives no field at all, even when empty fields are kept, while "a;" split at ';'
  // gives "a" and an empty field.
  bool field_open = !line.empty();
  while (i < line.size()) {
    const wchar_t c = line[i];
    // A quote opens a quoted field only where nothing but blanks precede it; in `a "b"` the quotes
    // are ordinary text.
    if (handle_quotes_ && c == kQuote && field.find_first_not_of(L" \t") == std::wstring::npos) {
      // A quoted field: up to the closing quote, "" standing for one quote.
      field.clear();
      for (++i; i < line.size(); ++i) {
        if (line[i] != kQuote) {
          field.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == kQuote) {
          field.push_back(kQuote);
          ++i;
        } else {
          ++i;
          break;
        }
      }
      // Anything up to the next delimiter still belongs to the field.
      while (i < line.size() && !is_delimiter(line[i])) field.push_back(line[i++]);
      // `i` now stands on the delimiter or at the end of the line; the next pass closes the field.
      // With ';' as delimiter, `"a;b"c;d` gives "a;bc" and "d". A quote left open takes the rest
      // of the line.
      continue;
    }
    if (is_delimiter(c)) {
      add_field(field);
      field.clear();
      field_open = true;
    } else {
      field.push_back(c);
    }
    ++i;
  }
  if (field_open) add_field(field);
  return static_cast<unsigned int>(parts.size());
}

}  // namespace Tarn

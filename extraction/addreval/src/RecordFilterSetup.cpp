// The record filter through which the evaluator reads every value it
// compares, and the user's substitution pairs (see AddressEvaluator.h).
// The filter gets the database's delimiters with ";" appended, lower-case
// conversion as IgnoreCase says, the 45 built-in substitutions that spell
// accented Latin letters in plain ASCII, and then the user's pairs.
#include <iterator>

#include "tarn/AddressEvaluator.h"
#include "tarn/Exceptions.h"

namespace Tarn {

namespace {

// The search side is one character, while the replacement is a string because some letters need
// two: ö becomes oe.
struct BuiltInPair {
  wchar_t search;
  const wchar_t* replacement;
};

// Both cases of a letter are listed and both map to lower-case text, so Ö is paired with oe even
// when IgnoreCase is off.
constexpr BuiltInPair kBuiltInPairs[] = {
    {L'\u00F6', L"oe"}, {L'\u00D6', L"oe"}, {L'\u00E4', L"ae"}, {L'\u00C4', L"ae"}, {L'\u00FC', L"ue"},
    {L'\u00DC', L"ue"}, {L'\u00DF', L"ss"}, {L'\u00E9', L"e"},  {L'\u00C9', L"e"},  {L'\u00E8', L"e"},
    {L'\u00C8', L"e"},  {L'\u00EA', L"e"},  {L'\u00CA', L"e"},  {L'\u00ED', L"i"},  {L'\u00CD', L"i"},
    {L'\u00EC', L"i"},  {L'\u00CC', L"i"},  {L'\u00EE', L"i"},  {L'\u00CE', L"i"},  {L'\u00FA', L"u"},
    {L'\u00DA', L"u"},  {L'\u00F9', L"u"},  {L'\u00D9', L"u"},  {L'\u00FB', L"u"},  {L'\u00DB', L"u"},
    {L'\u00F3', L"o"},  {L'\u00D3', L"o"},  {L'\u00F2', L"o"},  {L'\u00D2', L"o"},  {L'\u00F4', L"o"},
    {L'\u00D4', L"o"},  {L'\u00E0', L"a"},  {L'\u00C0', L"a"},  {L'\u00E1', L"a"},  {L'\u00C1', L"a"},
    {L'\u00E2', L"a"},  {L'\u00C2', L"a"},  {L'\u00F1', L"n"},  {L'\u00D1', L"n"},  {L'\u00E7', L"c"},
    {L'\u00C7', L"c"},  {L'\u0161', L"s"},  {L'\u0160', L"s"},  {L'\u017E', L"z"},  {L'\u017D', L"z"},
};
static_assert(std::size(kBuiltInPairs) == 45);

// An index equal to the count is refused too, so an empty list accepts none. The check has to come
// before the list is touched, because operator[] and erase make no check of their own.
void CheckIndex(unsigned int index, size_t count) {
  if (index >= count) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index), static_cast<int32_t>(count));
  }
}

}  // namespace

// The reference is to the stored pair itself, so a change through it lasts. Adding or removing a
// pair can leave it dangling.
SubstitutionPair& AddressEvaluator::GetSubstitutionPair(unsigned int index) {
  CheckIndex(index, SubstitutionPairs.size());
  return SubstitutionPairs[index];
}

// The pairs behind the removed one move down by one, so a loop that removes several should run
// from the highest index.
void AddressEvaluator::RemoveSubstitutionPair(unsigned int index) {
  CheckIndex(index, SubstitutionPairs.size());
  SubstitutionPairs.erase(SubstitutionPairs.begin() + index);
}

// An empty search text throws, while an empty replacement is accepted. Duplicates are stored as
// they come.
void AddressEvaluator::AddSubstitutionPair(const std::wstring& search, const std::wstring& replacement) {
  if (search.empty()) throw BaseException(ErrorId::kMissingObject);
  SubstitutionPairs.emplace_back(search, replacement);
}

void AddressEvaluator::AddInternalSubstitutionPairs(RecordFilter* filter) {
  for (const BuiltInPair& pair : kBuiltInPairs) filter->AddSubstitutionPair(std::wstring(1, pair.search), pair.replacement);
}

// The pairs are handed over once, here, so a pair added to SubstitutionPairs later is not passed
// on to a filter made earlier.
RecordFilter* AddressEvaluator::CreateRecordFilter() {
  RecordFilter* filter = RecordFilter::Create();
  filter->SetDelimiterChars(DelimiterChars + L";");
  filter->SetConvertToLowerCase(IgnoreCase);
  AddInternalSubstitutionPairs(filter);
  for (const SubstitutionPair& pair : SubstitutionPairs) filter->AddSubstitutionPair(pair.GetFirst(), pair.GetSecond());
  return filter;
}

}  // namespace Tarn

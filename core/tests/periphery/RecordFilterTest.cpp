// The value filter of the record search: substitution pairs, filtering,
// substitution, line splitting with and without quotes, copies, and the
// record-line splitter of the fuzzy database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/FuzzyDatabase.h"
#include "tarn/RecordFilter.h"

namespace Tarn {
namespace {

using Fields = std::vector<std::wstring>;

// Gives each test a fresh filter: gtest builds a new fixture object per test, the member
// initializer creates the filter and `TearDown` releases it.
class RecordFilterTest : public ::testing::Test {
 protected:
  void TearDown() override { filter_->Release(); }
  Fields Split(const std::wstring& line) {
    // The leftover entry shows whether `SplitLine` clears its output. If it appended instead,
    // "stale" would appear in front of the fields and the comparisons would fail.
    Fields parts{L"stale"};
    const unsigned int count = filter_->SplitLine(line, parts);
    EXPECT_EQ(count, parts.size());
    return parts;
  }
  RecordFilter* filter_ = RecordFilter::Create();
};

TEST(SubstitutionPair, HoldsBothTextsInOrder) {
  const SubstitutionPair pair(L"\u00f6", L"oe");
  EXPECT_EQ(pair.GetFirst(), L"\u00f6");
  EXPECT_EQ(pair.GetSecond(), L"oe");
  const SubstitutionPair copy(pair);
  EXPECT_EQ(copy.GetFirst(), pair.GetFirst());
  EXPECT_EQ(copy.GetSecond(), pair.GetSecond());
}

TEST_F(RecordFilterTest, NewFilterHasNoPairs) {
  EXPECT_EQ(filter_->GetSubstitutionPairCount(), 0u);
  EXPECT_FALSE(filter_->GetConvertToLowerCase());
  EXPECT_FALSE(filter_->GetKeepEmptyFields());
  EXPECT_FALSE(filter_->GetHandleQuotes());
}

TEST_F(RecordFilterTest, PairsAreAddedAndRemovedInOrder) {
  filter_->AddSubstitutionPair(L"a", L"1");
  filter_->AddSubstitutionPair(L"b", L"2");
  filter_->AddSubstitutionPair(L"c", L"3");
  // The later pairs move up, so "b" is now at index 0 and "c" at index 1.
  filter_->RemoveSubstitutionPair(0);
  ASSERT_EQ(filter_->GetSubstitutionPairCount(), 2u);
  EXPECT_EQ(filter_->GetSubstitutionPair(0).GetFirst(), L"b");
  EXPECT_EQ(filter_->GetSubstitutionPair(1).GetFirst(), L"c");
  // A plain throw check could not look inside the exception, so it is caught here, and `FAIL`
  // covers the case where nothing is thrown.
  try {
    filter_->RemoveSubstitutionPair(2);
    FAIL();
  } catch (const OutOfBoundsException& e) {
    EXPECT_EQ(e.GetErrorId(), 8);
    EXPECT_EQ(e.GetCurrentIndex(), 2);
    // The reported maximum is the number of pairs, 2, and not the last valid index, which is 1.
    EXPECT_EQ(e.GetMaxIndex(), 2);
  }
  // The failed removal has left the list as it was.
  EXPECT_EQ(filter_->GetSubstitutionPairCount(), 2u);
}

TEST_F(RecordFilterTest, CopyHasItsOwnPairs) {
  filter_->AddSubstitutionPair(L"\u00e4", L"ae");
  filter_->SetDelimiterChars(L";");
  RecordFilter copy(*filter_);
  // Both objects are changed after the copy, one growing and one shrinking. The counts of 2 and 0
  // show that neither change reached the other.
  filter_->AddSubstitutionPair(L"\u00fc", L"ue");
  copy.RemoveSubstitutionPair(0);
  EXPECT_EQ(copy.GetSubstitutionPairCount(), 0u);
  EXPECT_EQ(filter_->GetSubstitutionPairCount(), 2u);
  EXPECT_EQ(copy.GetDelimiterChars(), L";");
  RecordFilter assigned;
  assigned = *filter_;
  EXPECT_EQ(assigned.GetSubstitutionPairCount(), 2u);
}

TEST_F(RecordFilterTest, FilterRemovesCharactersTrimsAndLowers) {
  filter_->SetRemoveChars(L":.");
  // The colon and the full stop go wherever they occur and the outer spaces are trimmed, but the
  // inner hyphen stays.
  EXPECT_EQ(filter_->FilterString(L"  Rechnungs-Nr.: "), L"Rechnungs-Nr");
  filter_->SetConvertToLowerCase(true);
  EXPECT_EQ(filter_->FilterString(L"\u00c4RGER \u0160KODA \u0130"), L"\u00e4rger \u0161koda i");
  EXPECT_EQ(filter_->FilterString(L""), L"");
}

TEST_F(RecordFilterTest, SubstitutionAppliesEveryPairInOrderOnce) {
  filter_->AddSubstitutionPair(L"\u00df", L"ss");
  filter_->AddSubstitutionPair(L"s", L"S");   // also reaches the "ss" of the pair before
  // An empty search text would match at every position, so such a pair has no effect.
  filter_->AddSubstitutionPair(L"", L"never");
  filter_->AddSubstitutionPair(L"a", L"aa");  // replaced text is not searched again
  // Step by step: the sharp s gives "Strasse", the second pair turns that into "StraSSe", and the
  // last doubles the "a" to "StraaSSe". Reordering the pairs would change the result.
  EXPECT_EQ(filter_->SubstituteString(L"Stra\u00dfe"), L"StraaSSe");
  EXPECT_EQ(filter_->SubstituteString(L""), L"");
}

// One row of the table below. `name` becomes the last part of the test name, and the two flags are
// set on the filter before `line` is split.
struct SplitCase {
  const char* name;
  bool keepEmpty;
  bool quotes;
  std::wstring line;
  Fields fields;
};

class SplitLines : public RecordFilterTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitLines, CutAtDelimiters) {
  filter_->SetDelimiterChars(L",;");
  filter_->SetKeepEmptyFields(GetParam().keepEmpty);
  filter_->SetHandleQuotes(GetParam().quotes);
  EXPECT_EQ(Split(GetParam().line), GetParam().fields);
}

// With empty fields kept, a line with n delimiters gives n + 1 fields: ";a;;b;" has four and gives
// five. The empty line is the exception and gives none. With quotes handled, a delimiter between
// them does not cut, a doubled quote stands for one, and an unclosed quote runs to the end of the
// line. A quote that does not open the field is ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitLines,
    ::testing::Values(
        SplitCase{"Plain", false, false, L"10115;Berlin,Mitte", {L"10115", L"Berlin", L"Mitte"}},
        SplitCase{"EmptyDropped", false, false, L";a;;b;", {L"a", L"b"}},
        SplitCase{"EmptyKept", true, false, L";a;;b;", {L"", L"a", L"", L"b", L""}},
        SplitCase{"EmptyLine", true, false, L"", {}},
        SplitCase{"OnlyDelimiter", true, false, L";", {L"", L""}},
        SplitCase{"Trimmed", false, false, L" a ; b ", {L"a", L"b"}},
        SplitCase{"QuotesIgnored", false, false, L"\"a;b\";c", {L"\"a", L"b\"", L"c"}},
        SplitCase{"Quoted", true, true, L"\"a;b\";c;\"say \"\"hi\"\"\"", {L"a;b", L"c", L"say \"hi\""}},
        SplitCase{"QuoteUnclosed", true, true, L"x;\"open;end", {L"x", L"open;end"}},
        SplitCase{"QuoteInside", true, true, L"a\"b;c", {L"a\"b", L"c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordFilterTest, SplitFiltersAndSubstitutesEachField) {
  filter_->SetDelimiterChars(L" ");
  filter_->SetConvertToLowerCase(true);
  filter_->SetRemoveChars(L":.");
  filter_->AddSubstitutionPair(L"\u00fc", L"ue");
  // The order matters: a field is cut out first, then filtered, then substituted. The capital
  // umlaut matches the lower-case pair because lowering has already happened; substituting first
  // would leave it in place.
  EXPECT_EQ(Split(L"Rechnungs-Nr.: M\u00dcLLER"), (Fields{L"rechnungs-nr", L"mueller"}));
}

TEST(FuzzyDatabase, SplitsColumnsIntoFilteredWords) {
  RecordFilter* columns = RecordFilter::Create();
  columns->SetDelimiterChars(L";");
  // Keeping empty columns holds later ones in position. Without it the empty third column would
  // vanish and "Unter den Linden" would move to index 2.
  columns->SetKeepEmptyFields(true);
  RecordFilter* words = RecordFilter::Create();
  // The word filter does not keep empty fields, so the empty column yields an empty word list and
  // not one empty word.
  words->SetDelimiterChars(L" ");
  words->SetConvertToLowerCase(true);
  std::vector<std::vector<std::wstring>> split;
  EXPECT_TRUE(FuzzyDatabase::SplitRecordLineRivo2(L"10115;Berlin Mitte;;Unter den Linden", columns, words,
                                                  split, {0, 0, 0, 0}, 0, 0));
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[0], (Fields{L"10115"}));
  EXPECT_EQ(split[1], (Fields{L"berlin", L"mitte"}));
  EXPECT_TRUE(split[2].empty());
  EXPECT_EQ(split[3], (Fields{L"unter", L"den", L"linden"}));
  // Without a column filter the call reports failure and also empties the output, which still held
  // the four columns from before.
  EXPECT_FALSE(FuzzyDatabase::SplitRecordLineRivo2(L"a", nullptr, words, split, {}, 0, 0));
  EXPECT_TRUE(split.empty());
  columns->Release();
  words->Release();
}

}  // namespace
}  // namespace Tarn

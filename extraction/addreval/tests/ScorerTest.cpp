// The two overlap scorers on the cases that pin their arithmetic down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarn/NmrOvrlpEx.h"
#include "tarn/RivoException.h"
#include "tarn/StrOvrlpEx.h"

namespace Tarn {
namespace {

// Scores with a scorer of its own, so no case sees state from another. Taking the texts by value
// makes data() return non-const pointers into private copies.
double Str(std::wstring query, std::wstring candidate, bool ignoreCase = false) {
  StrOvrlpEx scorer;
  scorer.SetIgnoreCase(ignoreCase);
  return scorer.ComputeStrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
}

// The number scorer gets InitArrays before its comparison, and like the one above it is built anew
// for each call.
double Nmr(std::wstring query, std::wstring candidate) {
  NmrOvrlpEx scorer;
  scorer.InitArrays();
  return scorer.ComputeNmrOvrlp(query.size(), query.data(), candidate.size(), candidate.data(), true);
}

struct StrCase {
  const char* name;
  std::wstring query;
  std::wstring candidate;
  bool ignoreCase;
  double low;   // the score lies in [low, high]
  double high;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in a failure, not the
// raw members.
void PrintTo(const StrCase& c, std::ostream* out) { *out << c.name; }

class StringScorerTable : public ::testing::TestWithParam<StrCase> {};

TEST_P(StringScorerTable, Scores) {
  const StrCase& c = GetParam();
  const double score = Str(c.query, c.candidate, c.ignoreCase);
  EXPECT_GE(score, c.low);
  EXPECT_LE(score, c.high);
}

// 26 + 26 + 9 characters, exactly the length that takes part. Because no letter repeats, the cap61
// case measures the cut alone and not the shortage of chain ids.
const std::wstring kAlphabet61 =
    L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";  // 61 distinct

// A case with low equal to high asks for that exact value. In lowByte, 0x141 is read as 0x41,
// which is 'A', and 0x163 as 0x63, which is 'c'. The two disjoint cases differ because the framing
// characters still match each other: "abc" and "xyz" have equal lengths and open no cluster, while
// "abcdef" against "xy" opens one from a single framing match and so scores a little above zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringScorerTable,
    ::testing::Values(
        // A repeated letter uses the chain ids up.
        StrCase{"repeat32", std::wstring(32, L'a'), std::wstring(32, L'a'), false, 0.99999, 1.00001},
        StrCase{"repeat33", std::wstring(33, L'a'), std::wstring(33, L'a'), false, 0.9395, 0.9405},
        StrCase{"repeat40", std::wstring(40, L'a'), std::wstring(40, L'a'), false, 0.6365, 0.6375},
        StrCase{"repeat61", std::wstring(61, L'a'), std::wstring(61, L'a'), false, 0.1465, 0.1475},
        StrCase{"equal", L"Hauptstrasse", L"Hauptstrasse", false, 0.99999, 1.00001},
        // Only the first 61 characters take part.
        StrCase{"cap61", kAlphabet61 + L"xyz", kAlphabet61 + L"!!!!!!", false, 0.99999, 1.00001},
        StrCase{"caseKept", L"BERLIN", L"berlin", false, 0.0, 0.0},
        StrCase{"caseFolded", L"BERLIN", L"berlin", true, 0.99999, 1.00001},
        StrCase{"wildcard", L"Berl?n", L"Berlin", false, 0.9, 0.99999},
        // Two characters that differ only in their high byte are equal.
        StrCase{"lowByte", L"\u0141ab\u0163", L"Aabc", false, 0.99999, 1.00001},
        StrCase{"disjointShortQuery", L"abc", L"xyz", false, 0.0, 0.0},
        StrCase{"disjointLongQuery", L"abcdef", L"xy", false, 0.00001, 0.136},
        StrCase{"substitution", L"Muenchen", L"Muenchan", false, 0.6, 0.99},
        StrCase{"drop", L"Hamburg", L"Hambrg", false, 0.6, 0.99},
        StrCase{"swap", L"Frankfurt", L"Frnakfurt", false, 0.6, 0.99},
        StrCase{"nullLength", L"", L"abc", false, 0.0, 0.0}));

// The result is (e^-2 + 1) / (e^(-4(r - 0.5)) + 1), where r = (best - 26) / (13 * (framed length
// of the shorter text - 2)) while the bonuses are zero. For r = 0.5 that is 1.135 / 2 = 0.568, and
// for r = 0 it is 1.135 / 8.389 = 0.135.
TEST(StringScorer, CurveAtItsThreePoints) {
  // r = 1: equal texts, one cluster along the main diagonal, fraction 1.0.
  StrOvrlpEx scorer;
  std::string a = "Koeln";
  double fraction = -1.0;
  // Goes in as the capacity of the clusters array and comes back as the number of clusters found.
  unsigned long count = 4;
  _clustEx clusters[4];
  EXPECT_DOUBLE_EQ(scorer.ComputeStrOvrlp(a.size(), a.data(), a.size(), a.data(), true, &fraction, &count,
                                          clusters),
                   1.0);
  EXPECT_DOUBLE_EQ(fraction, 1.0);
  ASSERT_EQ(count, 1u);
  // "_Koeln_" has 7 framed cells of 13 points each. That makes r = (91 - 26) / (13 * 5) = 1.
  EXPECT_EQ(clusters[0].score, 13 * 7);
  // r = 0.5: "_ab" chains (3 cells, 39) against minLen 4 of "_ab_".
  EXPECT_NEAR(Str(L"abcd", L"ab"), 0.568, 0.0005);
  // r = 0: the best cluster scores exactly 2 x PrmBase.
  EXPECT_NEAR(Str(L"abc", L"axxd"), 0.135, 0.0005);
}

// A text past 61 characters is normally cut and still scored, as cap61 shows with 64. At 256 the
// wide form gives 0.0 instead, whichever side is long.
TEST(StringScorer, WideLengthsOf256AndNullTextsGiveZero) {
  StrOvrlpEx scorer;
  std::wstring longText(256, L'a');
  std::wstring shortText = L"abc";
  EXPECT_EQ(scorer.ComputeStrOvrlp(longText.size(), longText.data(), shortText.size(), shortText.data(), true),
            0.0);
  EXPECT_EQ(scorer.ComputeStrOvrlp(shortText.size(), shortText.data(), longText.size(), longText.data(), true),
            0.0);
  // The cast picks the wide overload, since a bare nullptr fits the 8-bit one equally well.
  EXPECT_EQ(scorer.ComputeStrOvrlp(3, static_cast<wchar_t*>(nullptr), 3, shortText.data(), true), 0.0);
  EXPECT_FALSE(scorer.QueryReady);
}

// The one-text form depends on InitQuery and throws before it and again after Clear. It passes the
// framed length on, 14 here instead of 12. Both are at least 9, so the end-bonus length, which
// shrinks for shorter queries, is the same in both forms.
TEST(StringScorer, PreparedQueryFormMatchesTwoTextForm) {
  StrOvrlpEx scorer;
  std::wstring candidate = L"Hauptstr";
  EXPECT_THROW(scorer.ComputeStrOvrlp(candidate.size(), candidate.data()), Rivo1::RivoException);
  std::wstring query = L"Hauptstrasse";
  ASSERT_TRUE(scorer.InitQuery(query.size(), query.data()));
  const double prepared = scorer.ComputeStrOvrlp(candidate.size(), candidate.data());
  StrOvrlpEx other;
  EXPECT_DOUBLE_EQ(prepared, other.ComputeStrOvrlp(query.size(), query.data(), candidate.size(),
                                                   candidate.data(), true));
  scorer.Clear();
  EXPECT_THROW(scorer.ComputeStrOvrlp(candidate.size(), candidate.data()), Rivo1::RivoException);
}

// One scorer serves all candidates in turn, then each score is compared with that of a fresh
// scorer. The candidates share many letters with the query, so cells left over from an earlier
// comparison would change a later score.
TEST(StringScorer, ResultDoesNotDependOnEarlierCandidates) {
  StrOvrlpEx scorer;
  std::wstring query = L"Schillerstrasse";
  std::vector<std::wstring> candidates = {L"Schillerstr", L"Goethestrasse", L"Schillerstrasse", L"sssss"};
  std::vector<double> first;
  for (auto& c : candidates) first.push_back(scorer.ComputeStrOvrlp(query.size(), query.data(), c.size(), c.data(), true));
  // The test runs before the decrement, so i goes from 3 down to 0 and the unsigned index never
  // wraps inside the body.
  for (size_t i = candidates.size(); i-- > 0;) {
    StrOvrlpEx fresh;
    EXPECT_DOUBLE_EQ(first[i], fresh.ComputeStrOvrlp(query.size(), query.data(), candidates[i].size(),
                                                     candidates[i].data(), true));
  }
}

struct NmrCase {
  const char* name;
  std::wstring query;
  std::wstring candidate;
  double low;
  double high;
};

void PrintTo(const NmrCase& c, std::ostream* out) { *out << c.name; }

class NumberScorerTable : public ::testing::TestWithParam<NmrCase> {};

TEST_P(NumberScorerTable, Scores) {
  const NmrCase& c = GetParam();
  const double score = Nmr(c.query, c.candidate);
  EXPECT_GE(score, c.low);
  EXPECT_LE(score, c.high);
}

// Equal texts are not enough: three digits or fewer score 0.0, and so do 97 equal digits. From
// four digits on, a query found whole inside a longer candidate scores 1.0, as 8033 does in
// 9803317, while the reverse stays at or below 0.99. Two neighbouring digits swapped give 0.0 at
// either end of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberScorerTable,
    ::testing::Values(NmrCase{"equal4", L"1234", L"1234", 1.0, 1.0},
                      NmrCase{"equal5", L"80331", L"80331", 1.0, 1.0},
                      NmrCase{"equal3", L"123", L"123", 0.0, 0.0},
                      NmrCase{"equal1", L"7", L"7", 0.0, 0.0},
                      NmrCase{"contained", L"8033", L"9803317", 1.0, 1.0},
                      NmrCase{"queryLonger", L"803317", L"8033", 0.0, 0.99},
                      NmrCase{"swapLast", L"80331", L"80313", 0.0, 0.0},
                      NmrCase{"swapFirst", L"80331", L"08331", 0.0, 0.0},
                      NmrCase{"fourAgainstThree", L"1234", L"123", 0.0, 0.0},
                      NmrCase{"empty", L"", L"123", 0.0, 0.0},
                      NmrCase{"beyondCapacity", std::wstring(97, L'1'), std::wstring(97, L'1'), 0.0, 0.0}));

}  // namespace
}  // namespace Tarn

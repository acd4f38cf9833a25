// The character code table and the quad-gram keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDocuments.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/QuadTransformer.h"

namespace Tarn {
namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Keeps the stored order, so comparing the pairs also checks that the keys come out ascending.
Pairs AsPairs(const std::vector<QuadRepVal>& values) {
  Pairs pairs;
  for (const QuadRepVal& v : values) pairs.emplace_back(v.GetIndex(), v.GetFrequency());
  return pairs;
}

QuadIntRep* Transform(QuadTransformer& transformer, const std::wstring& text) {
  DocumentNode* node = DocumentNode::Create();
  TextRepresentation* source = TextRepresentation::Create(text);
  transformer.DoTransform(source, node);
  source->Release();
  QuadIntRep* rep = node->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag());
  // Keeps the representation alive past the release of its node. The result is null when the
  // transformer attached nothing, and the short-text test relies on that.
  if (rep != nullptr) rep->AddRefCount();
  node->Release();
  return rep;
}

// The cases sit on the edges of the ranges: both letter cases and the accented ranges fold onto
// codes 2 to 27, the hyphen has code 1, and digits, spaces and full stops have 0.
TEST(QuadTransformerTest, CodeTableEntries) {
  const auto& table = QuadTransformer::CodeTable();
  const std::pair<uint32_t, uint8_t> cases[] = {
      {'-', 1},  {'A', 2},  {'a', 2},  {'Z', 27}, {'z', 27}, {192, 2},  {217, 27}, {224, 2},
      {249, 27}, {218, 28}, {223, 33}, {250, 0},  {255, 0},  {'0', 0},  {' ', 0},  {'.', 0},
      {123, 0},  {191, 0},  {0, 0},    {256, 2},  {0x410, 18}, {0xFFFF, 33}, {0xD83D, 31}};
  for (const auto& [character, code] : cases) EXPECT_EQ(table[character], code) << character;
  QuadTransformer transformer;
  EXPECT_EQ(transformer.GetAlphabetSize(), 34u);
  // No unit from 256 upwards maps to 0, so text in other scripts never acts as a separator.
  for (uint32_t c = 256; c < QuadTransformer::kTableSize; ++c) ASSERT_NE(table[c], 0) << c;
}

TEST(QuadTransformerTest, KeysOfTheWorkedExamples) {
  struct Case {
    std::wstring text;
    std::vector<uint8_t> codes;
    Pairs tri, quad;
  };
  const Case cases[] = {
      {L"ab", {0, 2, 3, 0}, {{104, 1}}, {{104, 1}}},
      {L"abc", {0, 2, 3, 4, 0}, {{69, 1}, {104, 1}}, {{2381, 1}, {4728, 1}}},
      {L"a-b", {0, 2, 1, 3, 0}, {{35, 1}, {36, 1}}, {{2347, 1}, {3504, 1}}},
      {L"AB", {0, 2, 3, 0}, {{104, 1}}, {{104, 1}}},
      {L"\u00C0\u00E1", {0, 2, 3, 0}, {{104, 1}}, {{104, 1}}},
      {L"  ab,. 12 ", {0, 2, 3, 0}, {{104, 1}}, {{104, 1}}},
  };
  QuadTransformer transformer;
  for (const Case& c : cases) {
    // Copies one wide character to one 16-bit unit, which holds because the example characters all
    // lie below U+10000.
    const std::u16string units(c.text.begin(), c.text.end());
    EXPECT_EQ(transformer.Normalize(units.c_str(), static_cast<uint32_t>(units.size())), c.codes);
    QuadIntRep* rep = Transform(transformer, c.text);
    ASSERT_NE(rep, nullptr);
    // The BiFeatureVec accessor returns the three-code histogram, and FeatureVec the four-code
    // one.
    EXPECT_EQ(AsPairs(rep->GetBiFeatureVec()), c.tri);
    EXPECT_EQ(AsPairs(rep->GetFeatureVec()), c.quad);
    // A window of four codes slides by one: four codes give one quad-gram, and five give two.
    EXPECT_EQ(rep->GetCount(), c.codes.size() - 3);
    // The key range is 34 x 34 x 34 = 39304, although a window spans four codes.
    EXPECT_EQ(rep->GetSize(), 39304u);
    rep->Release();
  }
}

TEST(QuadTransformerTest, EightBitTextIndexesTheFirstEntries) {
  QuadTransformer transformer;
  const std::string ansi = "\xC0\xE0-x 7";
  // Bytes above 127 have to index the table as unsigned values: 0xC0 and 0xE0 both give code 2.
  // The space and the digit at the end collapse into the single closing 0.
  EXPECT_EQ(transformer.Normalize(ansi.c_str(), static_cast<uint32_t>(ansi.size())),
            (std::vector<uint8_t>{0, 2, 2, 1, 25, 0}));
}

TEST(QuadTransformerTest, TextsOfFewerThanFourCodesGiveNothing) {
  QuadTransformer transformer;
  // A single letter becomes 0, code, 0, one short of a window, and the digits and punctuation
  // leave no letters at all.
  for (const std::wstring text : {L"", L"a", L"-", L"12 !? 3", L"  x  "}) {
    EXPECT_EQ(Transform(transformer, text), nullptr) << std::string(text.begin(), text.end());
  }
  // A character above U+FFFF gives two letter-like units.
  QuadIntRep* rep = Transform(transformer, L"\U0001F600");
  // Its two surrogate units get a letter code each, so with the zeros at both ends there are
  // exactly four codes.
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->GetCount(), 1u);
  rep->Release();
}

TEST(QuadTransformerTest, CountsSumToTheNormalisedLengthLessThree) {
  QuadTransformer transformer;
  const std::wstring text = L"The quick brown fox -- jumps over the lazy dog; und die Füße, Привет мир!";
  QuadIntRep* rep = Transform(transformer, text);
  ASSERT_NE(rep, nullptr);
  const std::u16string units(text.begin(), text.end());
  const size_t n = transformer.Normalize(units.c_str(), static_cast<uint32_t>(units.size())).size();
  uint32_t sum = 0, triSum = 0;
  for (const QuadRepVal& v : rep->GetFeatureVec()) {
    sum += v.GetFrequency();
    EXPECT_LT(v.GetIndex(), 39304u);
  }
  for (const QuadRepVal& v : rep->GetBiFeatureVec()) triSum += v.GetFrequency();
  // Each window adds one count to both histograms, so both sums equal the number of windows even
  // when keys repeat.
  EXPECT_EQ(sum, n - 3);
  EXPECT_EQ(triSum, n - 3);
  EXPECT_EQ(rep->GetCount(), n - 3);
  rep->Release();
}

}  // namespace
}  // namespace Tarn

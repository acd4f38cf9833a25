// The shared text helpers: splitting at the first separator, replacing every
// occurrence, and comparing without regard to case.
#include "tarn/StringUtils.h"

#include <gtest/gtest.h>

namespace Tarn {
namespace {

// Feeds the text helpers small inputs, with the edge cases among them: a separator at either end
// or missing, empty texts, and replacements that contain the text searched for. The helpers are
// independent of one another and keep no state between the calls tested here.
TEST(StringUtils, SplitAtTheFirstSeparator) {
  struct Case {
    const wchar_t* text;
    const wchar_t* locator;
    const wchar_t* sub;
  };
  for (const Case& c : std::initializer_list<Case>{{L"Amounts.Total", L"Amounts", L"Total"},
                                                   {L"A.B.C", L"A", L"B.C"},
                                                   {L"Plain", L"Plain", L""},
                                                   {L"A.", L"A", L""},
                                                   {L".Sub", L"", L"Sub"},
                                                   {L"", L"", L""}}) {
    // The starting values would remain visible if a call left an output unset.
    std::wstring locator = L"x", sub = L"y";
    SplitLocatorName(c.text, locator, sub);
    EXPECT_EQ(locator, c.locator) << c.text;
    EXPECT_EQ(sub, c.sub) << c.text;
  }
  std::wstring text = L"left=right", second;
  EXPECT_TRUE(Split(text, L"=", text, second));  // an output may be the input
  EXPECT_EQ(text, L"left");
  EXPECT_EQ(second, L"right");
  // An empty separator counts as not found: the whole text goes to the first output.
  EXPECT_FALSE(Split(L"abc", L"", text, second));
  EXPECT_EQ(text, L"abc");
}

TEST(StringUtils, ReplaceEveryOccurrenceOnce) {
  EXPECT_EQ(Replace(L"1 234 567", L" ", L""), L"1234567");
  // Inserted text is not searched again: three letters become six, and the replacement ends.
  EXPECT_EQ(Replace(L"aaa", L"a", L"aa"), L"aaaaaa");
  EXPECT_EQ(Replace(L"abab", L"ab", L"b"), L"bb");
  EXPECT_EQ(Replace(L"text", L"", L"x"), L"text");
  EXPECT_EQ(Replace(L"", L"a", L"b"), L"");
}

TEST(StringUtils, CaseInsensitiveComparison) {
  EXPECT_EQ(TarnStrICmp(L"Total", L"tOTAL"), 0);
  EXPECT_EQ(TarnStrICmp(L"Müller", L"MÜLLER"), 0);
  EXPECT_EQ(TarnStrICmp(L"ΑΒΓ", L"αβγ"), 0);
  // Case is dropped before ordering, so c against D decides. By plain character codes a would sort
  // after A.
  EXPECT_LT(TarnStrICmp(L"abc", L"ABD"), 0);
  EXPECT_GT(TarnStrICmp(L"abcd", L"ABC"), 0);
  EXPECT_LT(TarnStrICmp(L"", L"a"), 0);
}

}  // namespace
}  // namespace Tarn

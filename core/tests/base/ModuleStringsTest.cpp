// A library's string table object: registered under the module that holds
// it, answering its texts, keeping the texts it hands out until it is
// detached, and leaving nothing registered after that.
#include "tarn/ModuleStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

constexpr ResString kTable[] = {
    {101, L"Address Evaluator"},
    {102, L"Evaluate address located by other locators."},
    {103, L"Database %s does not exist in %s."},
};

TARN_MODULE_STRINGS(g_strings, kTable);

std::wstring* g_kept = nullptr;
std::wstring* g_cached = nullptr;
std::wstring* g_slot = nullptr;

TEST(ModuleStrings, AnswersItsTableAndTakesItBackOnDetach) {
  EXPECT_EQ(g_strings.Module(), nullptr);
  g_strings.Attach();
  HINSTANCE module = g_strings.Module();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, tarn::platform::ModuleOfAddress(&g_strings));
  EXPECT_EQ(g_strings.Get(101), L"Address Evaluator");
  EXPECT_EQ(g_strings.Get(103, L"Zip", L"Project"), L"Database Zip does not exist in Project.");
  EXPECT_EQ(g_strings.Get(999), L"");

  // A manager bound to the same module reads the table while it is there.
  ResMgr other;
  other.Init(module);
  EXPECT_EQ(other.GetString(102), L"Evaluate address located by other locators.");
  g_strings.Detach();
  EXPECT_EQ(g_strings.Module(), nullptr);
  EXPECT_EQ(other.GetString(102), L"");

  // A use after the detach step registers the table again.
  EXPECT_EQ(g_strings.Get(101), L"Address Evaluator");
  EXPECT_EQ(other.GetString(102), L"Evaluate address located by other locators.");
  g_strings.Detach();
}

TEST(ModuleStrings, KeptTextsLiveUntilDetach) {
  const std::wstring& kept = g_strings.Kept(g_kept, L"AddressEval");
  const std::wstring& cached = g_strings.Cached(g_cached, 101);
  std::wstring& slot = g_strings.Slot(g_slot);
  EXPECT_EQ(kept, L"AddressEval");
  EXPECT_EQ(cached, L"Address Evaluator");
  EXPECT_EQ(slot, L"");
  slot = L"filled";
  // Every later caller gets the same text, not a new one.
  EXPECT_EQ(&g_strings.Kept(g_kept, L"other"), &kept);
  EXPECT_EQ(&g_strings.Cached(g_cached, 102), &cached);
  EXPECT_EQ(g_strings.Slot(g_slot), L"filled");

  g_strings.Detach();
  EXPECT_EQ(g_kept, nullptr);
  EXPECT_EQ(g_cached, nullptr);
  EXPECT_EQ(g_slot, nullptr);
}

struct MethodTextsCase {
  MethodTexts::Reading reading;
  const wchar_t* displayNameBeforeFill;
};

class MethodTextsTest : public ::testing::TestWithParam<MethodTextsCase> {};

TEST_P(MethodTextsTest, NameIsFixedAndTheOtherTwoComeFromTheTable) {
  MethodTexts texts(g_strings, L"AddressEval", 101, 102, GetParam().reading);
  texts.Attach();
  EXPECT_NE(g_strings.Module(), nullptr);
  EXPECT_EQ(texts.Name(), L"AddressEval");
  EXPECT_EQ(texts.DisplayName(), GetParam().displayNameBeforeFill);
  texts.Fill();
  EXPECT_EQ(texts.DisplayName(), L"Address Evaluator");
  EXPECT_EQ(texts.Description(), L"Evaluate address located by other locators.");
  g_strings.Detach();
  EXPECT_EQ(g_strings.Module(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Readings, MethodTextsTest,
                         ::testing::Values(MethodTextsCase{MethodTexts::kReadWhenAsked, L"Address Evaluator"},
                                           MethodTextsCase{MethodTexts::kFilledByFirstMethod, L""}));

}  // namespace
}  // namespace Tarn

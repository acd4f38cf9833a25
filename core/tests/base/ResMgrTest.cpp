// The resource manager: tables per module, unknown ids, and the insertion of
// texts, which are never read as formats themselves.
#include "tarn/ResMgr.h"

#include <gtest/gtest.h>

#include <string>

namespace Tarn {
namespace {

// Registers two string tables under the addresses of two plain integers and reads them through
// managers bound to those addresses. The tables are registered through static calls and outlast a
// single manager, so SetUp registers them anew before each test, which also restores the one that
// the last test takes away.
int g_moduleA;  // stand-ins for two module handles
int g_moduleB;

const ResString kTableA[] = {
    {100, L"No reference image set."},
    {101, L"Zone %s of %s not found."},
    {102, L"%2 before %1, 100%% sure"},
    {103, L"%s|%s|%s|%s"},
};
const ResString kTableB[] = {{100, L"Other component"}};

class ResMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResMgr::RegisterStringTable(&g_moduleA, kTableA, std::size(kTableA));
    ResMgr::RegisterStringTable(&g_moduleB, kTableB, std::size(kTableB));
    manager.Init(&g_moduleA);
  }
  ResMgr manager;
};

TEST_F(ResMgrTest, EachModuleReadsItsOwnTable) {
  EXPECT_EQ(manager.GetResourceHandle(), &g_moduleA);
  EXPECT_EQ(manager.GetString(100), L"No reference image set.");
  EXPECT_EQ(manager.GetString(999), L"");
  ResMgr other;
  other.Init(&g_moduleB, false);
  EXPECT_EQ(other.GetString(100), L"Other component");
  ResMgr unbound;
  EXPECT_EQ(unbound.GetString(100), L"");
}

TEST_F(ResMgrTest, InsertsUpToThreeTexts) {
  EXPECT_EQ(manager.GetString(101, L"Total", L"page 2", nullptr), L"Zone Total of page 2 not found.");
  EXPECT_EQ(manager.GetString(102, L"one", L"two", nullptr), L"two before one, 100% sure");
  // A null text still uses up its place: the second %s becomes empty and c goes to the third. The
  // fourth has no text left and becomes empty too.
  EXPECT_EQ(manager.GetString(103, L"a", nullptr, L"c"), L"a||c|");
  EXPECT_EQ(manager.GetString(101, L"%s%n%x", L"%1", nullptr), L"Zone %s%n%x of %1 not found.");
  EXPECT_EQ(manager.GetString(999, L"a", L"b", L"c"), L"");
}

TEST_F(ResMgrTest, LanguageAndCopies) {
  EXPECT_EQ(std::wstring(manager.GetLanguage()), L"en");
  ResMgr copy;
  copy = manager;
  EXPECT_EQ(copy.GetResourceHandle(), &g_moduleA);
  EXPECT_EQ(copy.GetString(100), L"No reference image set.");
  EXPECT_NE(copy.GetLanguage(), manager.GetLanguage());  // its own array
  EXPECT_EQ(std::wstring(copy.GetLanguage()), L"en");
}

TEST_F(ResMgrTest, UnregisteredTableAnswersNothing) {
  // The manager stays bound to the module, so its empty answer shows that the table is looked up
  // at reading time, not kept from Init.
  ResMgr::UnregisterStringTable(&g_moduleA);
  EXPECT_EQ(manager.GetString(100), L"");
}

}  // namespace
}  // namespace Tarn

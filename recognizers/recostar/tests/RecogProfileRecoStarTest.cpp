// The RecoStar settings: the defaults of both profiles, the accessors with a
// rule, the language, IPP and localized-name tables.
#include "tarn/RecogProfileRecoStar.h"

#include <gtest/gtest.h>

#include <fstream>

#include "RecoStarTestSupport.h"
#include "tarn/Exceptions.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;
namespace fs = std::filesystem;

using recostar_test::Held;

// The second half of this test covers the settings where page and zone differ. The shared defaults
// are checked once in the loop for both profiles.
TEST(RecoStarSettings, PageAndZoneDefaults) {
  Held<PageRecogProfileRecoStar> page(PageRecogProfileRecoStar::Create(-1));
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  EXPECT_EQ(page->GetWordSeparators(), L"/:()-#");
  EXPECT_EQ(zone->GetWordSeparators(), L"");
  // Both profiles are read through the base class, so a shared default that one of them changes
  // fails here.
  for (RecogProfileRecoStar* p : {static_cast<RecogProfileRecoStar*>(page.profile),
                                  static_cast<RecogProfileRecoStar*>(zone.profile)}) {
    EXPECT_EQ(p->GetLanguages(), L"USA");
    EXPECT_EQ(p->GetFont(), RSFT_Unknown);
    EXPECT_EQ(p->GetSyntax(), RSST_AlphaNum);
    EXPECT_EQ(p->GetCharacterSet(), L"");
    EXPECT_EQ(p->GetPattern(), L"");
    EXPECT_TRUE(p->GetLogicalContext());
    EXPECT_EQ(p->GetTrigramMode(), RSTT_Off);
    EXPECT_EQ(p->GetEngine(), RSET_Both);
    EXPECT_EQ(p->GetVotingRisk(), 1);
    EXPECT_EQ(p->GetVotingBias(), 0);
    EXPECT_FALSE(p->GetDictComplete());
    EXPECT_EQ(p->GetMachinePitch(), RSPT_Unknown);
    EXPECT_EQ(p->GetHandPitch(), RSPT_Unknown);
    EXPECT_FALSE(p->GetCharacterSetValid());
    EXPECT_EQ(p->GetDictionary(), L"");
    EXPECT_EQ(p->GetDictionaryFilePath(), L"");
  }
  // From here page and zone part: the page profile turns on split-number correction and full-page
  // mode and names a broader IPP, while the zone profile leaves both off and names only dot
  // removal.
  EXPECT_TRUE(page->GetCorrectSplitNumbers());
  EXPECT_FALSE(zone->GetCorrectSplitNumbers());
  EXPECT_TRUE(page->GetFullPageMode());
  EXPECT_FALSE(zone->GetFullPageMode());
  EXPECT_EQ(page->GetIPP(), L"Remove Shading, Dots, Lines, Punchholes");
  EXPECT_EQ(zone->GetIPP(), L"Remove Dots");
  EXPECT_EQ(page->GetLines(), RSLT_TextDocLayoutSegments2);
  EXPECT_EQ(zone->GetLines(), RSLT_Unknown);
}

// Setters with a side rule are checked by reading back, since the value returned is not always the
// value set.
TEST(RecoStarSettings, AccessorsWithARule) {
  Held<ZoneRecogProfileRecoStar> p(ZoneRecogProfileRecoStar::Create(-1));
  p->SetLanguages(L"GERMANY");
  EXPECT_EQ(p->GetLanguages(), L"GERMANY");
  // An empty language is not kept: the getter falls back to USA, the same value a new profile
  // starts with.
  p->SetLanguages(L"");
  EXPECT_EQ(p->GetLanguages(), L"USA");
  // The flag is false for the empty default set and true here, so it does not tell whether the
  // brackets are balanced.
  p->SetCharacterSet(L"[unclosed");
  EXPECT_TRUE(p->GetCharacterSetValid());
  p->SetDictionary(L"Cities");
  EXPECT_EQ(p->GetDictionary(), L"Cities");
  // An empty name removes the entry instead of storing a dictionary without a name, so the list
  // count returns to 0.
  p->SetDictionary(L"");
  EXPECT_EQ(p->GetDictionary(), L"");
  EXPECT_EQ(p->GetDictionaries().GetDictionaryCount(), 0);
}

TEST(RecoStarSettings, LanguageTable) {
  Held<PageRecogProfileRecoStar> p(PageRecogProfileRecoStar::Create(-1));
  // ASSERT stops the test on a wrong count, because the loop below would otherwise index past the
  // table and throw.
  ASSERT_EQ(p->GetLanguageCount(), 35);
  std::map<std::wstring, std::wstring> languages;
  for (int32_t i = 0; i < 35; ++i) {
    std::wstring key, name;
    p->GetLanguageInfo(i, key, name);
    languages[key] = name;
  }
  // Absence is tested with count, since operator[] would insert an empty entry for a missing key.
  EXPECT_EQ(languages.count(L"CHINA"), 0u);
  EXPECT_EQ(languages.count(L"JAPAN"), 0u);
  // The display name need not be the key with its letters recased: MALAY reads Malaysia.
  EXPECT_EQ(languages[L"MALAY"], L"Malaysia");
  EXPECT_EQ(languages[L"AUSTRIA"], L"Austria");
  EXPECT_EQ(languages[L"GREAT_BRITAIN"], L"Great Britain");
  EXPECT_EQ(languages[L"USA"], L"USA");
  EXPECT_EQ(languages[L"WESTERN_EUROPE"], L"Western Europe");
  std::wstring key, name;
  // Both ends pin the order of the table, whose valid indices are 0 to 34; 35 is one past the end
  // and throws.
  p->GetLanguageInfo(0, key, name);
  EXPECT_EQ(key, L"AUSTRIA");
  p->GetLanguageInfo(34, key, name);
  EXPECT_EQ(key, L"WESTERN_EUROPE");
  EXPECT_THROW(p->GetLanguageInfo(35, key, name), OutOfBoundsException);
}

TEST(RecoStarSettings, LocalizedCountryNames) {
  Held<PageRecogProfileRecoStar> p(PageRecogProfileRecoStar::Create(-1));
  // Names come from a lookup, not from replacing underscores: CZECH_LANGUAGE loses its second word
  // and SOUTH_AMERICA_SPANISH gains brackets. A key without a localized name comes back unchanged,
  // as KLINGON does.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"JAPAN", L"JAPAN"},
      {L"CZECH_LANGUAGE", L"Czech"},
      {L"NEW_ZEALAND", L"New Zealand"},
      {L"SOUTH_AMERICA_SPANISH", L"South America (Spanish)"},
      {L"LIECHTENSTEIN", L"Liechtenstein"},
      {L"USA", L"USA"},
      {L"RHAETO_ROMANIC", L"Rhaeto-Romanic"},
      {L"SERBIAN_LATIN", L"Serbian"},
      {L"ZULU", L"Zulu"},
      {L"KLINGON", L"KLINGON"}};
  for (const auto& [key, name] : cases) EXPECT_EQ(p->GetCountryLocalized(key), name) << key;
}

// Points CommonProgramFiles at a fresh folder, so the list holds just the files a test adds. Files
// must be added before the profile is first asked for its list.
class IppList : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Folder());
    tarn::platform::SetEnv(L"CommonProgramFiles", recostar_test::Wide(temp_.path()));
  }
  fs::path Folder() const { return temp_.path() / "Zelkor" / "RecoStar50" / "IPP"; }
  void Add(const char* name) const { std::ofstream(Folder() / name) << "x"; }
  tarn::testing::TempFolder temp_;
};

// Five files give two entries: the three Fast files fold into one name, Remove Dots stays, and
// Empty is dropped.
TEST_F(IppList, EndingsAreFoldedAndEmptyIsLeftOut) {
  for (const char* name : {"Empty.ipp", "Fast.ipp", "Fast.ar.ipp", "Fast.nr.ipp", "Remove Dots.ipp"}) Add(name);
  Held<ZoneRecogProfileRecoStar> p(ZoneRecogProfileRecoStar::Create(-1));
  ASSERT_EQ(p->GetIPPCount(), 2);
  std::wstring name;
  p->GetIPPInfo(0, name);
  EXPECT_EQ(name, L"Fast");
  p->GetIPPInfoLocalized(0, name);
  EXPECT_EQ(name, L"Fast");
  p->GetIPPInfoLocalized(1, name);
  EXPECT_EQ(name, L"Remove Dots");
  EXPECT_THROW(p->GetIPPInfo(-1, name), OutOfBoundsException);
  EXPECT_THROW(p->GetIPPInfo(2, name), OutOfBoundsException);
  Add("Later.ipp");
  EXPECT_EQ(p->GetIPPCount(), 2);  // read once per profile
}

// SetUp has made the folder, so it is removed again here; the profile then reports 0 entries
// instead of throwing.
TEST_F(IppList, MissingFolderGivesAnEmptyList) {
  fs::remove_all(Folder());
  Held<ZoneRecogProfileRecoStar> p(ZoneRecogProfileRecoStar::Create(-1));
  EXPECT_EQ(p->GetIPPCount(), 0);
}

}  // namespace

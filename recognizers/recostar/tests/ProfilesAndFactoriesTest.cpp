// The two profile classes, their predefined profiles, factories and registration.
#include <gtest/gtest.h>

#include "internal/Resources.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/ResMgr.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/Recognizer.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;

// The string table is registered on its first use and removed by the
// library's detach step; a later use registers it again.
TEST(RecoStarResources, TableIsRegisteredOnFirstUseAndRemovedOnRelease) {
  const Tarn::ResMgr& manager = Tarn::RecoStarResources();
  EXPECT_EQ(manager.GetString(470), L"Malaysia");
  // The copy is taken before the release to show that managers share the registered tables: its
  // lookups turn empty with the release and work again once the table is back.
  Tarn::ResMgr copy = manager;
  Tarn::ReleaseRecoStarResources();
  EXPECT_EQ(copy.GetString(470), L"");
  // This lookup registers the table again. The order matters, since the copy is asked for 554 only
  // after it.
  EXPECT_EQ(Tarn::RecoStarString(554), L"Czech");
  EXPECT_EQ(copy.GetString(554), L"Czech");
  size_t rows = 0;
  const Tarn::LocalizedNameRow* table = Tarn::LocalizedNameRows(rows);
  // The ids have a gap, so a row's index cannot be computed from its id by one fixed offset. Row
  // 22 has id 522, row 23 has 524, and from there the offset is 501 up to row 97 with 598.
  ASSERT_EQ(rows, 98u);
  EXPECT_EQ(table[22].id, 522u);
  EXPECT_EQ(table[23].id, 524u);
  EXPECT_EQ(table[97].id, 598u);
}

// A factory fills in its display name and description when it makes its first profile here. Each
// does so for itself: after the page profile is made, the zone factory's name is still empty.
TEST(RecoStarProfiles, DisplayNamesStayEmptyUntilAProfileIsMade) {
  PageRecogProfileFactoryRecoStar* page = PageRecogProfileFactoryRecoStar::Create();
  ZoneRecogProfileFactoryRecoStar* zone = ZoneRecogProfileFactoryRecoStar::Create();
  EXPECT_EQ(page->GetDisplayname(), L"");
  EXPECT_EQ(zone->GetDescription(), L"");
  PageRecogProfile* p = page->CreatePageRecogProfile(-1);
  EXPECT_EQ(page->GetDisplayname(), L"RecoStar 5.0");
  EXPECT_EQ(page->GetDescription(), L"Page Recognizer RecoStar 5.0");
  EXPECT_EQ(zone->GetDisplayname(), L"");
  ZoneRecogProfile* z = zone->CreateZoneRecogProfile(-1);
  EXPECT_EQ(zone->GetDisplayname(), L"RecoStar 5.0");
  EXPECT_EQ(zone->GetDescription(), L"Zone Recognizer RecoStar 5.0");
  EXPECT_EQ(p->GetClassname(), L"RECOG_PAGE_OCR_RECOSTAR");
  EXPECT_EQ(z->GetClassname(), L"RECOG_ZONE_OCR_RECOSTAR");
  EXPECT_EQ(p->GetType(), RECOG_TYPE_PAGE);
  EXPECT_EQ(z->GetType(), RECOG_TYPE_ZONE);
  EXPECT_EQ(p->GetSubtype(), RECOG_SUBTYPE_OCR);
  EXPECT_EQ(z->GetSubtype(), RECOG_SUBTYPE_OCR);
  p->Release();
  z->Release();
  page->Release();
  zone->Release();
}

// Index 0 is the one predefined profile. Index 1 lies past the end and still gives a usable
// profile, with the same IPP but no name.
TEST(RecoStarProfiles, PredefinedPageProfile) {
  PageRecogProfileFactoryRecoStar* factory = PageRecogProfileFactoryRecoStar::Create();
  EXPECT_EQ(factory->GetDefaultCount(), 1);
  // The factory returns the base class, so the cast is needed to reach the RecoStar settings.
  auto* named = static_cast<PageRecogProfileRecoStar*>(factory->CreatePageRecogProfile(0));
  auto* unnamed = static_cast<PageRecogProfileRecoStar*>(factory->CreatePageRecogProfile(1));
  EXPECT_EQ(named->GetName(), L"RecoStar");
  EXPECT_EQ(unnamed->GetName(), L"");
  EXPECT_EQ(named->GetIPP(), unnamed->GetIPP());
  EXPECT_EQ(named->GetFont(), RSFT_Unknown);
  named->Release();
  unnamed->Release();
  factory->Release();
}

TEST(RecoStarProfiles, PredefinedZoneProfiles) {
  ZoneRecogProfileFactoryRecoStar* factory = ZoneRecogProfileFactoryRecoStar::Create();
  EXPECT_EQ(factory->GetDefaultCount(), 4);
  // An index and the values that differ between the predefined zone profiles; what they have in
  // common is checked directly in the loop.
  struct Row {
    int index;
    const wchar_t* name;
    RecoStarFontType font;
    RecoStarSyntaxType syntax;
    RecoStarTrigramType trigram;
  };
  // The indexes 0 to 3 pair hand or machine print with alphanumeric or numeric syntax, all with
  // trigrams set to reject. Both 4 and -1 lie outside and give an unnamed profile with trigrams
  // off.
  const Row rows[] = {{0, L"RS_HandAlphanum", RSFT_HandPrint, RSST_AlphaNum, RSTT_Reject},
                      {1, L"RS_HandNum", RSFT_HandPrint, RSST_Num, RSTT_Reject},
                      {2, L"RS_MachineAlphanum", RSFT_MachinePrint, RSST_AlphaNum, RSTT_Reject},
                      {3, L"RS_MachineNum", RSFT_MachinePrint, RSST_Num, RSTT_Reject},
                      {4, L"", RSFT_Unknown, RSST_AlphaNum, RSTT_Off},
                      {-1, L"", RSFT_Unknown, RSST_AlphaNum, RSTT_Off}};
  for (const Row& row : rows) {
    auto* p = static_cast<ZoneRecogProfileRecoStar*>(factory->CreateZoneRecogProfile(row.index));
    EXPECT_EQ(p->GetName(), row.name) << row.index;
    EXPECT_EQ(p->GetFont(), row.font) << row.index;
    EXPECT_EQ(p->GetSyntax(), row.syntax) << row.index;
    EXPECT_EQ(p->GetTrigramMode(), row.trigram) << row.index;
    // IPP and engine are the same for all six rows, those outside the predefined range included.
    EXPECT_EQ(p->GetIPP(), L"Remove Dots");
    EXPECT_EQ(p->GetEngine(), RSET_Both);
    p->Release();
  }
  factory->Release();
}

// The source is released before anything is compared, so a dictionary merely shared with it would
// not be there for the checks. The name comes from predefined profile 3 and must replace the empty
// one of the target.
TEST(RecoStarProfiles, CopyKeepsSettingsAndDictionaries) {
  ZoneRecogProfileRecoStar* source = ZoneRecogProfileRecoStar::Create(3);
  source->SetDictionary(L"Cities");
  source->SetPattern(L"[0-9]+");
  ZoneRecogProfileRecoStar* copy = ZoneRecogProfileRecoStar::Create(-1);
  *copy = *source;
  source->Release();  // the copy owns dictionaries of its own
  EXPECT_EQ(copy->GetName(), L"RS_MachineNum");
  EXPECT_EQ(copy->GetPattern(), L"[0-9]+");
  EXPECT_EQ(copy->GetDictionary(), L"Cities");
  copy->Release();
}

// The whole path a host takes: register, find the factory by class name, let the registry make a
// profile, and get the recognizer from that profile. Recognizers and profiles are released before
// their factories are unregistered.
TEST(RecoStarProfiles, RegistrationHandsOutTheProfilesAndTheirRecognizers) {
  RegisterPageRecogProfileRecoStar();
  RegisterZoneRecogProfileRecoStar();
  // The registries are single instances shared by the process, so the test takes its two entries
  // out again at the end and checks that they are gone.
  PageRecogProfileRegistry& pages = PageRecogProfileRegistry::GetInstance();
  ZoneRecogProfileRegistry& zones = ZoneRecogProfileRegistry::GetInstance();
  ASSERT_NE(pages.GetFactoryByClassname(L"RECOG_PAGE_OCR_RECOSTAR"), nullptr);
  ASSERT_NE(zones.GetFactoryByClassname(L"RECOG_ZONE_OCR_RECOSTAR"), nullptr);
  PageRecogProfile* page = pages.CreateProfileByClassname(L"RECOG_PAGE_OCR_RECOSTAR");
  ASSERT_NE(page, nullptr);
  PageRecognizer* pageRecognizer = page->CreateRecognizer();
  // A recognizer answers with the class name of its profile, so both can be looked up under the
  // same key.
  EXPECT_EQ(pageRecognizer->GetClassname(), L"RECOG_PAGE_OCR_RECOSTAR");
  EXPECT_EQ(pageRecognizer->GetDescription(), L"Page Recognizer RecoStar 5.0");
  EXPECT_TRUE(pageRecognizer->IsParallelizable());
  std::wstring engine, build;
  pageRecognizer->GetVersion(engine, build);
  EXPECT_EQ(engine, L"5.0.3.475");
  EXPECT_EQ(build, L"5,5,4502");
  pageRecognizer->Release();
  page->Release();
  ZoneRecogProfile* zone = zones.CreateProfileByClassname(L"RECOG_ZONE_OCR_RECOSTAR");
  ZoneRecognizer* zoneRecognizer = zone->CreateRecognizer();
  EXPECT_EQ(zoneRecognizer->GetDescription(), L"Zone Recognizer RecoStar 5.0");
  zoneRecognizer->Release();
  zone->Release();
  UnregisterPageRecogProfileRecoStar();
  UnregisterZoneRecogProfileRecoStar();
  EXPECT_EQ(pages.GetFactoryByClassname(L"RECOG_PAGE_OCR_RECOSTAR"), nullptr);
  EXPECT_EQ(zones.GetFactoryByClassname(L"RECOG_ZONE_OCR_RECOSTAR"), nullptr);
}

}  // namespace

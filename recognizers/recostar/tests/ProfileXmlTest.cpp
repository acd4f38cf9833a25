// The profiles' XML: a round trip of every stored setting, the values
// rewritten on loading, and the warnings after loading.
#include <gtest/gtest.h>

#include "RecoStarTestSupport.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/XmlNode.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;

// Creates a profile outside the predefined ones and loads the XML into it. LoadXML is given a
// local copy because the parameter is const. A failed load is only recorded, so the caller gets a
// profile either way and has to release it.
template <typename Profile>
Profile* Loaded(const std::wstring& xml) {
  Profile* profile = Profile::Create(-1);
  std::wstring text = xml;
  EXPECT_TRUE(profile->LoadXML(text)) << xml.size();
  return profile;
}

// Attributes and children are pasted in as they are, so they must already be valid XML. The name
// "Z" is the one the warning texts quote.
std::wstring ZoneXml(const std::wstring& attributes, const std::wstring& children = L"") {
  return L"<RecogProfile ClassName=\"RECOG_ZONE_OCR_RECOSTAR\" Type=\"2\" Subtype=\"1\" Id=\"7\" "
         L"Name=\"Z\" " + attributes + L">" + children + L"</RecogProfile>";
}

// A setting that was not stored would show only if its value differs from a new profile's. Hence
// the voting risk of 5 where a fresh one has 1, a logical context of false instead of true, and
// RSET_PSW instead of RSET_Both.
TEST(RecoStarProfileXml, EveryStoredSettingRoundTrips) {
  ZoneRecogProfileRecoStar* source = ZoneRecogProfileRecoStar::Create(-1);
  source->SetName(L"Amounts");
  source->SetWordSeparators(L"/-");
  source->SetCorrectSplitNumbers(true);
  source->SetLanguages(L"GERMANY;AUSTRIA");
  source->SetFont(RSFT_OCRB);
  source->SetSyntax(RSST_Amount);
  source->SetCharacterSet(L"[0-9,]");
  source->SetPattern(L"[0-9]+,[0-9]{2}");
  source->SetLogicalContext(false);
  source->SetTrigramMode(RSTT_Sort);
  source->SetEngine(RSET_PSW);
  source->SetFullPageMode(true);
  source->SetVotingRisk(5);
  source->SetVotingBias(-2);
  source->SetIPP(L"Fast");
  source->SetLines(RSLT_TextDocLayoutLines);
  source->SetDictComplete(true);
  source->SetMachinePitch(RSPT_Fixed);
  source->SetHandPitch(RSPT_Variable);
  std::wstring xml;
  ASSERT_TRUE(source->SaveXML(xml));
  ZoneRecogProfileRecoStar* copy = Loaded<ZoneRecogProfileRecoStar>(xml);
  EXPECT_EQ(copy->GetName(), L"Amounts");
  EXPECT_EQ(copy->GetWordSeparators(), L"/-");
  EXPECT_TRUE(copy->GetCorrectSplitNumbers());
  EXPECT_EQ(copy->GetLanguages(), L"GERMANY;AUSTRIA");
  EXPECT_EQ(copy->GetFont(), RSFT_OCRB);
  EXPECT_EQ(copy->GetSyntax(), RSST_Amount);
  EXPECT_EQ(copy->GetCharacterSet(), L"[0-9,]");
  // The validity flag is expected as true although the test sets only the character set itself.
  EXPECT_TRUE(copy->GetCharacterSetValid());
  EXPECT_EQ(copy->GetPattern(), L"[0-9]+,[0-9]{2}");
  EXPECT_FALSE(copy->GetLogicalContext());
  EXPECT_EQ(copy->GetTrigramMode(), RSTT_Sort);
  EXPECT_EQ(copy->GetEngine(), RSET_PSW);
  EXPECT_FALSE(copy->GetFullPageMode());  // not stored: the loading profile's own
  EXPECT_EQ(copy->GetVotingRisk(), 5);
  EXPECT_EQ(copy->GetVotingBias(), -2);
  EXPECT_EQ(copy->GetIPP(), L"Fast");
  EXPECT_EQ(copy->GetLines(), RSLT_TextDocLayoutLines);
  EXPECT_TRUE(copy->GetDictComplete());
  EXPECT_EQ(copy->GetMachinePitch(), RSPT_Fixed);
  EXPECT_EQ(copy->GetHandPitch(), RSPT_Variable);
  source->Release();
  copy->Release();
}

// Fonts 0 to 3 are kept by both profiles. From 4 on the page profile falls back to 0 while the
// zone profile keeps the number: 3 gives 3 and 3, 4 gives 0 and 4.
TEST(RecoStarProfileXml, PageProfileDropsSpecialFontsAndZoneKeepsThem) {
  for (int font = 0; font <= 8; ++font) {
    const std::wstring attribute = L"Font=\"" + std::to_wstring(font) + L"\"";
    PageRecogProfileRecoStar* page = Loaded<PageRecogProfileRecoStar>(
        L"<RecogProfile ClassName=\"RECOG_PAGE_OCR_RECOSTAR\" " + attribute + L"/>");
    ZoneRecogProfileRecoStar* zone = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(attribute));
    EXPECT_EQ(page->GetFont(), font >= 4 ? 0 : font);
    EXPECT_EQ(zone->GetFont(), font);
    page->Release();
    zone->Release();
  }
}

// One attribute to load and the three settings that loading may rewrite. All three are compared in
// every row, so a rewrite that spills over into another setting is noticed too.
struct Rewrite {
  const wchar_t* attributes;
  const wchar_t* languages;
  const wchar_t* characterSet;
  const wchar_t* ipp;
};

TEST(RecoStarProfileXml, ValuesRewrittenOnLoading) {
  // A language is replaced entry by entry within the list. A character set gains brackets, but
  // plain "0-9" stays bare. The ending ".ipp" is cut in either case, except when nothing would be
  // left, and a different ending such as ".ipx" stays. Attributes that are missing give empty
  // strings.
  const Rewrite cases[] = {
      {L"Lang=\"MALAYSIA\"", L"MALAY", L"", L""},
      {L"Lang=\"MALAYSIA;USA\"", L"MALAY;USA", L"", L""},
      {L"Lang=\"USA;CHINA\"", L"USA;CHINA", L"", L""},
      {L"CharSet=\"0-9.\"", L"", L"[0-9.]", L""},
      {L"CharSet=\"A-Z\"", L"", L"[A-Z]", L""},
      {L"CharSet=\"A-Za-z0-9\"", L"", L"[A-Za-z0-9]", L""},
      {L"CharSet=\"0-9\"", L"", L"0-9", L""},
      {L"IPP=\"Remove Dots.ipp\"", L"", L"", L"Remove Dots"},
      {L"IPP=\"Fast.IPP\"", L"", L"", L"Fast"},
      {L"IPP=\".ipp\"", L"", L"", L".ipp"},
      {L"IPP=\"Fast.ipx\"", L"", L"", L"Fast.ipx"},
  };
  for (const Rewrite& c : cases) {
    ZoneRecogProfileRecoStar* p = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(c.attributes));
    EXPECT_EQ(p->GetLanguages(), c.languages) << c.attributes;
    EXPECT_EQ(p->GetCharacterSet(), c.characterSet) << c.attributes;
    EXPECT_EQ(p->GetIPP(), c.ipp) << c.attributes;
    p->Release();
  }
}

// Missing numbers behave differently from missing strings: they leave the value the profile was
// created with, where an absent language list, character set or IPP is read as empty.
TEST(RecoStarProfileXml, MissingNumbersKeepTheConstructorsValues) {
  ZoneRecogProfileRecoStar* p = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(L"CharSetValid=\"1\""));
  EXPECT_TRUE(p->GetLogicalContext());
  EXPECT_EQ(p->GetEngine(), RSET_Both);
  EXPECT_EQ(p->GetVotingRisk(), 1);
  EXPECT_EQ(p->GetLines(), RSLT_Unknown);
  EXPECT_TRUE(p->GetCharacterSetValid());
  p->Release();
}

TEST(RecoStarProfileXml, DictionariesElementWinsOverDict) {
  // With neither the attribute nor the element, the dictionary name is empty and loading still
  // succeeds.
  ZoneRecogProfileRecoStar* none = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(L""));
  EXPECT_EQ(none->GetDictionary(), L"");
  none->Release();
  ZoneRecogProfileRecoStar* dict = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(L"Dict=\"Cities\""));
  EXPECT_EQ(dict->GetDictionary(), L"Cities");
  dict->Release();
  // With both present the element's entry "Streets" is used and "Cities" from the attribute is
  // dropped.
  ZoneRecogProfileRecoStar* both = Loaded<ZoneRecogProfileRecoStar>(
      ZoneXml(L"Dict=\"Cities\"", L"<Dictionaries><Dictionary Name=\"Streets\" Extension=\".txt\"/>"
                                  L"</Dictionaries>"));
  EXPECT_EQ(both->GetDictionary(), L"Streets");
  both->Release();
  // The mere presence of the element decides: without any entry in it, the attribute is still
  // ignored and the name comes out empty.
  ZoneRecogProfileRecoStar* empty =
      Loaded<ZoneRecogProfileRecoStar>(ZoneXml(L"Dict=\"Cities\"", L"<Dictionaries/>"));
  EXPECT_EQ(empty->GetDictionary(), L"");
  empty->Release();
}

// One loaded profile and what CheckForWarnings should make of it. The flag is the expected return
// value, where true means there is nothing to report. A null text leaves the wording unchecked.
struct Warning {
  const wchar_t* languages;
  const wchar_t* characterSet;
  bool expected;
  const wchar_t* title;
  const wchar_t* text;
  const wchar_t* languagesAfter;
};

TEST(RecoStarProfileWarnings, TableOfCases) {
  // The language is adjusted only when the whole setting equals one of the names, in capitals. So
  // "CHINA" becomes "USA", while "china" and the list "USA;CHINA" pass unchanged and without a
  // warning.
  const Warning cases[] = {
      {L"CHINA", L"", false, L"Recognition profile adjusted",
       L"The language of profile \"Z\" has been changed to \"USA\" because \"China\", \"Japan\" and "
       L"\"Korea\" are currently not supported.",
       L"USA"},
      {L"KOREA", L"", false, L"Recognition profile adjusted", nullptr, L"USA"},
      {L"THAILAND", L"", false, L"Recognition profile adjusted",
       L"The language of profile \"Z\" has been changed to \"USA\" because \"Thailand\" is not supported.",
       L"USA"},
      {L"china", L"", true, L"", L"", L"china"},
      {L"USA;CHINA", L"", true, L"", L"", L"USA;CHINA"},
      {L"USA", L"[0-9]", true, L"", L"", L"USA"},
      {L"USA", L"[0-9", false, L"RecoStar Character set syntax changed", nullptr, L"USA"},
  };
  for (const Warning& c : cases) {
    ZoneRecogProfileRecoStar* p = Loaded<ZoneRecogProfileRecoStar>(
        ZoneXml(std::wstring(L"Lang=\"") + c.languages + L"\" CharSet=\"" + c.characterSet + L"\""));
    // A preset value of 9 shows whether the call writes the type: it must still be 9 when there is
    // no warning and RPW_General when there is one.
    eRecogProfileWarningType type = static_cast<eRecogProfileWarningType>(9);
    std::wstring title, text;
    EXPECT_EQ(p->CheckForWarnings(type, title, text), c.expected) << c.languages << c.characterSet;
    EXPECT_EQ(title, c.title);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(type, c.expected ? 9 : RPW_General);
    // The check does more than report: it changes the profile's language, which is why a second
    // call has nothing left to say about it.
    EXPECT_EQ(p->GetLanguages(), c.languagesAfter);
    // Once adjusted, nothing more to say unless the character set is still refused.
    if (std::wstring(c.characterSet) != L"[0-9") {
      EXPECT_TRUE(p->CheckForWarnings(type, title, text));
    }
    p->Release();
  }
}

TEST(RecoStarProfileWarnings, RefusedCharacterSetNamesTheEngineMessageAndComesBack) {
  ZoneRecogProfileRecoStar* p = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(L"CharSet=\"[0-9\""));
  eRecogProfileWarningType type;
  std::wstring title, text;
  EXPECT_FALSE(p->CheckForWarnings(type, title, text));
  // The text must begin with this sentence; what follows is the engine's own message, whose
  // wording is left open.
  EXPECT_EQ(text.rfind(L"The Character set syntax of profile \"Z\" has changed. Please adjust the value "
                       L"\"[0-9\". (RecoStar error message: ", 0),
            0u);
  // The fixed beginning is 110 characters long, so anything beyond that proves an engine message
  // was appended.
  EXPECT_GT(text.size(), 110u);
  EXPECT_FALSE(p->GetCharacterSetValid());
  // The check does not repair the character set, so the same warning returns until a new value is
  // set. After SetCharacterSet the new value is judged afresh.
  EXPECT_FALSE(p->CheckForWarnings(type, title, text));
  p->SetCharacterSet(L"[0-9]");
  EXPECT_TRUE(p->CheckForWarnings(type, title, text));
  p->Release();
}

// The same broken set as in the test above, but with no engine to judge it. That gives no warning,
// yet the set does not count as valid either.
TEST(RecoStarProfileWarnings, CharacterSetStaysUncheckedWithoutEngine) {
  tarn::testing::TempFolder empty;
  tarn::platform::SetEnv(L"CommonProgramFiles", recostar_test::Wide(empty.path()));
  ZoneRecogProfileRecoStar* p = Loaded<ZoneRecogProfileRecoStar>(ZoneXml(L"CharSet=\"[0-9\""));
  eRecogProfileWarningType type;
  std::wstring title, text;
  EXPECT_TRUE(p->CheckForWarnings(type, title, text));
  EXPECT_FALSE(p->GetCharacterSetValid());
  // The country count needs the engine as well and answers -1 without it, which cannot be mistaken
  // for an empty list.
  EXPECT_EQ(p->GetCountryCount(), -1);
  p->Release();
}

}  // namespace

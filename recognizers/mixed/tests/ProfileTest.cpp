// The mixed-print profile: defaults, XML form, the choice of the RecoStar
// profiles, the out-of-process data and the factory's registration.
#include <gtest/gtest.h>

#include "TestProfiles.h"
#include "tarn/ByteBuffer.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XmlNode.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;
using mixed_test::Ref;

// Create takes the index of a predefined profile: 0 gives the one named Mixed Print, -1 a profile
// with an empty name. Either way the caller gets a reference, which Ref releases when the test
// ends.
TEST(MixedProfile, NewProfileHasItsDefaults) {
  Ref<PageRecogProfileMixed> p(PageRecogProfileMixed::Create(0));
  EXPECT_EQ(p->GetName(), L"Mixed Print");
  EXPECT_EQ(p->GetClassname(), L"RECOG_PAGE_OCR_MIXED");
  EXPECT_EQ(p->GetMachinePrintProfileID(), -1);
  EXPECT_EQ(p->GetHandPrintProfileID(), -1);
  EXPECT_FALSE(p->GetUseSingleProfileOnly());
  EXPECT_EQ(p->GetMinHandPrint(), 50);
  EXPECT_EQ(p->GetWordSeparators(), L"/:()-#");
  // Line removal is off in a new profile but on after loading XML that lacks its key, as the next
  // test checks. The two defaults differ, so one cannot stand in for the other.
  EXPECT_FALSE(p->GetRemoveLines());
  EXPECT_EQ(p->GetType(), RECOG_TYPE_PAGE);
  EXPECT_EQ(p->GetSubtype(), RECOG_SUBTYPE_OCR);
  Ref<PageRecogProfileMixed> unnamed(PageRecogProfileMixed::Create(-1));
  EXPECT_EQ(unnamed->GetName(), L"");
}

TEST(MixedProfile, XmlRoundTripsAndMissingKeysTakeTheirDefaults) {
  Ref<PageRecogProfileMixed> p(PageRecogProfileMixed::Create(0));
  p->SetMachinePrintProfileID(3);
  p->SetHandPrintProfileID(4);
  p->SetUseSingleProfileOnly(true);
  p->SetMinHandPrint(61);
  p->SetWordSeparators(L"+;");
  // False is the telling value here: a missing key loads as true, so if SaveXML dropped this
  // setting the copy would come back with true. The other settings likewise differ from what their
  // missing keys give.
  p->SetRemoveLines(false);
  p->SetId(9);
  std::wstring xml;
  ASSERT_TRUE(p->SaveXML(xml));
  Ref<PageRecogProfileMixed> back(PageRecogProfileMixed::Create(-1));
  ASSERT_TRUE(back->LoadXML(xml));
  EXPECT_EQ(back->GetMachinePrintProfileID(), 3);
  EXPECT_EQ(back->GetHandPrintProfileID(), 4);
  EXPECT_TRUE(back->GetUseSingleProfileOnly());
  EXPECT_EQ(back->GetMinHandPrint(), 61);
  EXPECT_EQ(back->GetWordSeparators(), L"+;");
  EXPECT_FALSE(back->GetRemoveLines());
  EXPECT_EQ(back->GetId(), 9);

  // Without the keys: RemLines on, MinHand 50, ids -1, separators empty.
  std::wstring bare = L"<RecogProfile ClassName=\"RECOG_PAGE_OCR_MIXED\" Type=\"1\" Subtype=\"1\" Id=\"2\" Name=\"x\"/>";
  // The profile loaded here still holds 3, 61 and "+;" from the first load, so the checks below
  // also prove that a load resets a setting whose key is missing instead of keeping the old value.
  ASSERT_TRUE(back->LoadXML(bare));
  EXPECT_TRUE(back->GetRemoveLines());
  EXPECT_EQ(back->GetMinHandPrint(), 50);
  EXPECT_EQ(back->GetMachinePrintProfileID(), -1);
  EXPECT_FALSE(back->GetUseSingleProfileOnly());
  EXPECT_EQ(back->GetWordSeparators(), L"");
}

// Profile ids have a meaning only within their own project, so with true SaveToXmlNode leaves them
// out and they load as -1, while a plain setting such as the minimum of 70 still travels.
TEST(MixedProfile, SavingForAnotherProjectWritesNoIds) {
  Ref<PageRecogProfileMixed> p(PageRecogProfileMixed::Create(0));
  p->SetMachinePrintProfileID(3);
  p->SetHandPrintProfileID(4);
  p->SetMinHandPrint(70);
  XmlNode* node = p->SaveToXmlNode(true);
  Ref<PageRecogProfileMixed> back(PageRecogProfileMixed::Create(-1));
  // Loading through the mix-in's slot loads the whole profile.
  RecogProfileMixed* mixIn = back.get();
  ASSERT_TRUE(mixIn->LoadFromXmlNode(node, false));
  // SaveToXmlNode hands its caller a reference to the node; it is given up only after the load has
  // read the node.
  node->Release();
  EXPECT_EQ(back->GetMachinePrintProfileID(), -1);
  EXPECT_EQ(back->GetHandPrintProfileID(), -1);
  EXPECT_EQ(back->GetMinHandPrint(), 70);
  // This shows that the line removal key was written, since without it the load would have given
  // true.
  EXPECT_FALSE(back->GetRemoveLines());
}

// A project's profiles: RecoStar page and zone profiles with fonts and
// syntaxes, ids from 1.
struct Project {
  Ref<RecogProfiles> profiles{RecogProfiles::Create()};
  void Page(RecoStarFontType font) {
    PageRecogProfileRecoStar* p = PageRecogProfileRecoStar::Create(-1);
    p->SetFont(font);
    Add(p);
  }
  void Zone(RecoStarFontType font, RecoStarSyntaxType syntax) {
    ZoneRecogProfileRecoStar* z = ZoneRecogProfileRecoStar::Create(-1);
    z->SetFont(font);
    z->SetSyntax(syntax);
    Add(z);
  }
  // The id is the list's count before the append plus one, so ids run 1, 2, 3 over pages and zones
  // together. The reference from Create is released once the profile is in the list, which then
  // keeps it alive.
  void Add(RecogProfile* p) {
    p->SetId(int32_t(profiles->GetCount()) + 1);
    profiles->AppendItem(p);
    p->Release();
  }
};

// Init takes as machine print profile the first page profile whose font is not hand print, an
// unknown font being good enough, and as hand print profile the first zone profile with both the
// hand print font and the alphanumeric syntax. Where nothing fits, the id set before stays.
TEST(MixedProfile, InitChoosesTheFirstFittingRecoStarProfiles) {
  struct Case {
    std::vector<RecoStarFontType> pages;
    std::vector<std::pair<RecoStarFontType, RecoStarSyntaxType>> zones;
    int32_t machine, hand;
  };
  // In the third case the page gets id 1 and the zones 2 and 3. Zone 2 has the right font but
  // reads numbers only, so Init passes over it and the expected pair is 1 and 3.
  const Case cases[] = {
      {{RSFT_HandPrint}, {}, 77, 77},                                    // nothing fits: ids stay
      {{RSFT_HandPrint, RSFT_MachinePrint, RSFT_Unknown}, {}, 2, 77},     // the first fitting page
      {{RSFT_Unknown}, {{RSFT_HandPrint, RSST_Num}, {RSFT_HandPrint, RSST_AlphaNum}}, 1, 3},
      {{}, {{RSFT_MachinePrint, RSST_AlphaNum}}, 77, 77},
  };
  for (const Case& c : cases) {
    Project project;
    // Pages go in before zones; the expected ids in the table count on this order.
    for (auto font : c.pages) project.Page(font);
    for (auto [font, syntax] : c.zones) project.Zone(font, syntax);
    Ref<PageRecogProfileMixed> p(PageRecogProfileMixed::Create(0));
    // No project here has a profile 77, so finding 77 after Init means that the id was left alone.
    p->SetMachinePrintProfileID(77);
    p->SetHandPrintProfileID(77);
    p->Init(project.profiles.get());
    EXPECT_EQ(p->GetMachinePrintProfileID(), c.machine);
    EXPECT_EQ(p->GetHandPrintProfileID(), c.hand);
  }
}

// Answers the profile's question which object an id stands for: 1 is the page profile, 2 the zone
// profile, and another id gives null. The other callbacks do nothing.
class Resolver : public PageRecognizerCallback {
 public:
  void OnStartPageProcessing(int32_t, int32_t, bool*) override {}
  void OnEndPageProcessing(int32_t, int32_t, bool*) override {}
  void OnReportRecognizedRect(int32_t, int32_t, int32_t, int32_t, int32_t, bool*) override {}
  void OnReportPercentage(int32_t, bool*) override {}
  void OnRotate(int32_t, eRotationType, bool*, bool*) override {}
  void OnGetRecogProfileByID(int32_t id, RecogProfile** profile) override {
    *profile = id == 1 ? page : id == 2 ? zone : nullptr;
  }
  // Both pointers are borrowed; the Ref objects of the test keep the profiles alive while the
  // resolver is in use.
  RecogProfile* page = nullptr;
  RecogProfile* zone = nullptr;
};

TEST(MixedProfile, OutOfProcessDataCarriesTheTwoProfiles) {
  // Decoding makes each profile through the factory registered for its class name, so both
  // RecoStar factories must be there before the round trip.
  RegisterPageRecogProfileRecoStar();
  RegisterZoneRecogProfileRecoStar();
  Ref<PageRecogProfileMixed> p(PageRecogProfileMixed::Create(0));

  // Nothing held: two strings, both "___CLASSNAME_NONE___".
  ByteBuffer empty;
  unsigned int position = 0;
  p->EncodeDataForRecognizeOutProc(empty, position);
  unsigned int read = 0;
  EXPECT_EQ(empty.DecodeTarnString(read), L"___CLASSNAME_NONE___");
  EXPECT_EQ(empty.DecodeTarnString(read), L"___CLASSNAME_NONE___");
  // Reading stops exactly where writing stopped, so the encoder wrote nothing beyond the two
  // strings.
  EXPECT_EQ(read, position);

  Ref<PageRecogProfileRecoStar> page(PageRecogProfileRecoStar::Create(0));
  page->SetWordSeparators(L"%");
  Ref<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(0));
  zone->SetSyntax(RSST_Num);
  Resolver resolver;
  resolver.page = page.get();
  resolver.zone = zone.get();
  p->SetMachinePrintProfileID(1);
  p->SetHandPrintProfileID(2);
  // This step turns the ids 1 and 2 into profile objects through the resolver. The encoding below
  // writes the objects held, not the ids, so it has to come after.
  p->PrepareForRecognizeOutProc(&resolver);
  EXPECT_EQ(p->GetProfileForRecognizeOutProcMachinePrint(), page.get());
  ByteBuffer data;
  position = 0;
  p->EncodeDataForRecognizeOutProc(data, position);

  Ref<PageRecogProfileMixed> other(PageRecogProfileMixed::Create(-1));
  read = 0;
  other->DecodeDataForRecognizeOutProc(data, read);
  EXPECT_EQ(read, position);
  auto* machine = dynamic_cast<PageRecogProfileRecoStar*>(other->GetProfileForRecognizeOutProcMachinePrint());
  auto* hand = dynamic_cast<ZoneRecogProfileRecoStar*>(other->GetProfileForRecognizeOutProcHandPrint());
  ASSERT_NE(machine, nullptr);
  ASSERT_NE(hand, nullptr);  // type 2: a zone profile
  EXPECT_EQ(machine->GetWordSeparators(), L"%");
  EXPECT_EQ(hand->GetSyntax(), RSST_Num);

  // A class without a factory leaves that profile null; a short buffer
  // throws the buffer's error and holds nothing.
  ByteBuffer unknown;
  position = 0;
  // A held profile takes two strings, class name and XML, while an absent one takes the marker
  // alone. This buffer therefore has three strings: an unknown machine print class with its XML,
  // then no hand print profile.
  unknown.EncodeTarnString(L"NO_SUCH_CLASS", position);
  unknown.EncodeTarnString(L"<RecogProfile/>", position);
  unknown.EncodeTarnString(L"___CLASSNAME_NONE___", position);
  read = 0;
  // The object still holds the profiles of the decoding above, so the null below also shows that a
  // new decoding drops the earlier machine print profile.
  other->DecodeDataForRecognizeOutProc(unknown, read);
  EXPECT_EQ(other->GetProfileForRecognizeOutProcMachinePrint(), nullptr);
  ByteBuffer cut;
  position = 0;
  // Only the class name is written, so the decoder runs out of data when it asks for the XML.
  cut.EncodeTarnString(L"RECOG_PAGE_OCR_RECOSTAR", position);
  read = 0;
  EXPECT_THROW(other->DecodeDataForRecognizeOutProc(cut, read), BaseException);
  EXPECT_EQ(other->GetProfileForRecognizeOutProcMachinePrint(), nullptr);
}

TEST(MixedProfile, FactoryRegistersOnceAndItsTextsComeWithTheFirstProfile) {
  RegisterPageRecogProfileMixed();
  // The second registration must do no harm, and the single call of
  // UnregisterPageRecogProfileMixed below must still remove the factory.
  RegisterPageRecogProfileMixed();
  PageRecogProfileRegistry& registry = PageRecogProfileRegistry::GetInstance();
  const PageRecogProfileFactory* factory = registry.GetFactoryByClassname(L"RECOG_PAGE_OCR_MIXED");
  ASSERT_NE(factory, nullptr);
  // This check has to precede the creation below, because the factory's texts are empty until it
  // has made its first profile.
  EXPECT_EQ(factory->GetDisplayname(), L"");
  EXPECT_EQ(factory->GetDefaultCount(), 1);
  Ref<PageRecogProfile> created(registry.CreateProfileByClassname(L"RECOG_PAGE_OCR_MIXED"));
  ASSERT_NE(dynamic_cast<PageRecogProfileMixed*>(created.get()), nullptr);
  EXPECT_EQ(factory->GetDisplayname(), L"Mixed Print");
  EXPECT_EQ(factory->GetDescription(), L"Page Recognizer Mixed Print");
  UnregisterPageRecogProfileMixed();
  EXPECT_EQ(registry.GetFactoryByClassname(L"RECOG_PAGE_OCR_MIXED"), nullptr);
}

}  // namespace

// The engine and the page recognizer with a scripted detector and the
// tests' own page and zone profiles: the checks before the detector runs,
// its result names, the single-profile choice, the split into machine-print
// and hand-print images, zone words, boxes, rotations and the failures that
// leave a page unmarked.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "MixedEngine.h"
#include "PageRecognizerMixed.h"
#include "TestProfiles.h"
#include "tarn/PageRecogProfileFR.h"
#include "tarn/PageRecognizerExceptionMixed.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/XDocBox.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;
using namespace mixed_test;

// The two ids tie the mixed profile to the callback: SetUp stores them in the profile, Use files
// the scripted profiles under them, and the recognizer asks the callback for them.
constexpr int32_t kMachineId = 7;
constexpr int32_t kHandId = 8;

// Resolves the profile ids as the host's recognition service does.
class Callback : public PageRecognizerCallback {
 public:
  void OnStartPageProcessing(int32_t, int32_t, bool*) override {}
  void OnEndPageProcessing(int32_t, int32_t, bool*) override {}
  void OnReportRecognizedRect(int32_t, int32_t, int32_t, int32_t, int32_t, bool*) override {}
  void OnReportPercentage(int32_t, bool*) override {}
  // Only notes the turn and leaves both flags as they came, so the recognizer's own handling of a
  // turn is what gets tested.
  void OnRotate(int32_t, eRotationType rotation, bool*, bool*) override { rotations.push_back(rotation); }
  // An id that is not in the map is answered with null. A test therefore leaves a profile out
  // simply by not registering it.
  void OnGetRecogProfileByID(int32_t id, RecogProfile** profile) override {
    auto found = profiles.find(id);
    *profile = found == profiles.end() ? nullptr : found->second;
  }
  std::map<int32_t, RecogProfile*> profiles;
  std::vector<eRotationType> rotations;
};

// Each test writes a detector script, registers scripted profiles with Use, makes a document and
// calls Run. It then reads the page, the images and calls the scripted profiles kept, and the
// detector's own record.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The detector's path is built from this variable, and the script and record paths reach the
    // scripted detector through the two below. All three are set again before each test, so a test
    // may point the root elsewhere without harming the next one.
    tarn::platform::SetEnv(L"CommonProgramFiles", tarn::platform::FromUtf8(TARN_MIXED_SCRIPTED_TREE));
    tarn::platform::SetEnv(L"TARN_HANDPRINT_SCRIPT", tarn::platform::FromUtf8(temp.File("script.txt").string()));
    tarn::platform::SetEnv(L"TARN_HANDPRINT_RECORD", tarn::platform::FromUtf8(temp.File("record.txt").string()));
    profile->SetMachinePrintProfileID(kMachineId);
    profile->SetHandPrintProfileID(kHandId);
    profile->SetRemoveLines(true);
  }
  // The stream is a temporary that closes at the end of the statement, so the whole script is on
  // disk before the detector is started. A second call replaces the earlier script.
  void Script(const std::string& text) { std::ofstream(temp.File("script.txt")) << text; }
  // A record file that does not exist reads as an empty string, which is how a test can tell that
  // the detector was never started.
  std::string Record() {
    std::ifstream in(temp.File("record.txt"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A document of one page of the kind with machine ink at (10..29, 10..19)
  // and hand ink at (60..79, 40..59).
  // The pages are alike; without a representation the recognizer makes one.
  XDocument* Document(tarn::testing::PageKind kind = tarn::testing::PageKind::kBitonal, int pages = 1,
                      bool representation = true) {
    XDocument* doc = XDocument::Create();
    for (int i = 0; i < pages; ++i) {
      Image* image = Image::Create();
      tarn::testing::MakeBlankPage(image, kind, 120, 80, 300, 300);
      // Black is a set bit on a bitonal page but sample value 0 on grey and colour pages. The
      // rectangles hold 20 x 10 = 200 and 20 x 20 = 400 black pixels, the numbers the ink checks
      // expect.
      const int32_t black = kind == tarn::testing::PageKind::kBitonal ? 1 : 0;
      tarn::testing::FillRect(image, 10, 10, 20, 10, black);
      tarn::testing::FillRect(image, 60, 40, 20, 20, black);
      doc->GetCDocument()->AddPage()->SetImage(image);
      // The document keeps the image in use after this, so only the reference from Create is given
      // up here. The document itself goes to the caller, who must release it; the tests wrap it in
      // a Ref.
      image->Release();
    }
    if (representation) {
      XDocRepresentation* r = XDocRepresentation::Create();
      doc->AddRepresentation(r);
      r->Release();
    }
    return doc;
  }
  // A null argument leaves the entry as it was and does not remove it. Tests that run several
  // cases with differing profiles clear callback.profiles first.
  void Use(RecogProfile* machine, RecogProfile* hand) {
    if (machine) callback.profiles[kMachineId] = machine;
    if (hand) callback.profiles[kHandId] = hand;
  }
  // Runs the recognizer on every page; the exception's description, or "".
  std::wstring Run(XDocument* doc) {
    // Each run makes its own recognizer, so runs within one test share only the profile, the
    // callback and the scripts.
    Ref<PageRecognizer> recognizer(profile->CreateRecognizer());
    recognizer->SetCallback(&callback);
    try {
      recognizer->Recognize(doc, profile.get(), -1);
    } catch (const BaseException& e) {
      return e.GetErrorDescription();
    }
    return L"";
  }

  tarn::testing::TempFolder temp;
  Ref<PageRecogProfileMixed> profile{PageRecogProfileMixed::Create(0)};
  Callback callback;
  // The scripted profiles below are created with pointers to these scripts. Members are destroyed
  // in reverse order, so the scripts must stay declared before the profiles to outlive them.
  PageScript machineScript;
  PageScript handScript;
  ZoneScript zoneScript;
  Ref<ScriptedPageProfile> machine{ScriptedPageProfile::Create(&machineScript)};
  Ref<ScriptedPageProfile> handPage{ScriptedPageProfile::Create(&handScript)};
  Ref<ScriptedZoneProfile> handZone{ScriptedZoneProfile::Create(&zoneScript)};
};

// Reads the first page only, in the page's word order, so comparisons also check which part's
// words were added first.
std::vector<std::wstring> Words(XDocument* doc) {
  std::vector<std::wstring> words;
  XDocPage* page = doc->GetPage(0);
  for (unsigned int i = 0; i < page->GetWordCount(); ++i) words.push_back(page->GetWord(i)->GetText());
  return words;
}

// Counts the black pixels of the rectangle. On a bitonal image the pixel value itself is added, 1
// for black; on others a pixel counts unless it is white, 255 in grey or 0xFFFFFF in colour.
int Ink(Image* image, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  int count = 0;
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x) {
      const int32_t v = image->GetPixel(x, y);
      count += image->IsBinary() ? v : (v != 255 && v != 0xFFFFFF);
    }
  return count;
}

// The named codes have gaps: -19 has a name while -20 next to it has none. Zero is a named code
// too, and a positive value falls back to the unknown text.
TEST(DetectorNames, CodesHaveTheirNamesAndOthersAreUnknown) {
  const std::pair<int, const wchar_t*> cases[] = {
      {0, L"IP_SUCCESS"}, {-1, L"IP_MEMORY_ALLOC_ERROR"}, {-9, L"IP_IMAGE_PARAM_ERROR"},
      {-19, L"PDF_TOO_LARGE_TO_APPEND"}, {-66, L"INCONSISTENT_BW_TRANSITIONS_ERROR"},
      {-99, L"IP_MMX_PROCESSING_ERROR"}, {-100, L"IP_UNKNOWN_EXCEPTION"}, {-999, L"IP_TIME_OUT_ERROR"},
      {-12345, L"Unknown error"}, {-20, L"Unknown error"}, {1, L"Unknown error"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(MixedEngine::DetectorErrorName(code), name) << code;
}

TEST_F(Engine, DetectorFailuresBecomeTheRecognizersError3002) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"result -9\n", L"Recognize failed: Could not perform recognition. (IP_IMAGE_PARAM_ERROR)"},
      {"result -12345\n", L"Recognize failed: Could not perform recognition. (Unknown error)"},
      {"init -1\n", L"Recognize failed: Could not initialize engine. (Hand_Print_Sense_Init=0xffffffff=-1)"},
  };
  // A failed detection is reported by the name of its code, a failed start by the code in
  // hexadecimal and decimal: -1 is 0xffffffff as a 32-bit value. Either way the page must stay
  // unmarked and without a percentage.
  for (const auto& [script, description] : cases) {
    Script(script);
    Ref<XDocument> doc(Document());
    EXPECT_EQ(Run(doc.get()), description);
    EXPECT_FALSE(doc->GetPage(0)->GetOCRPerformed());
    EXPECT_FALSE(doc->XValueExists(L"PercentageHP_Page0"));
  }
}

TEST_F(Engine, MissingOrOverlongDetectorPathGives306) {
  tarn::testing::TempFolder empty;
  const std::wstring emptyRoot = tarn::platform::FromUtf8(empty.path().string());
  // 5 + 240 characters of root and 41 of the fixed tail make a path of 286, beyond the 260 of
  // Windows' MAX_PATH. The other root is short but has no detector below it; both must end in the
  // same error, quoting the full path.
  const std::wstring longRoot = L"/tmp/" + std::wstring(240, L'x');
  for (const std::wstring& root : {emptyRoot, longRoot}) {
    tarn::platform::SetEnv(L"CommonProgramFiles", root);
    Ref<XDocument> doc(Document());
    EXPECT_EQ(Run(doc.get()), L"Recognize failed: Could not load Mixed DLL \"" + root +
                                  L"\\Zelkor\\HandPrintSense\\HandPrintSense.dll\"");
  }
}

TEST_F(Engine, UnsupportedPagesAndProfilesGive202BeforeTheDetectorLoads) {
  // The engine is called directly here, since the recognizer would prepare the line-free image
  // itself and leave no way to pass an unsuitable one.
  MixedEngine engine;
  Ref<XDocument> doc(Document());
  Image* page = doc->GetCDocument()->GetPage(0)->GetImage();
  // Despite its name this is a bitonal copy of the page. It is the acceptable line-free image of
  // the second call, so that only the zone profile can cause the refusal there.
  Ref<Image> grey(page->Clone(true));
  Ref<Image> greyPage(Image::Create());
  tarn::testing::MakeBlankPage(greyPage.get(), tarn::testing::PageKind::kGray, 120, 80, 300, 300);
  // A value no detection gives: finding it unchanged at the end shows that the refused calls did
  // not write a percentage.
  int percent = -1;
  std::wstring error;
  // A line-free image that is not bitonal.
  EXPECT_FALSE(engine.Recognize2(doc->GetPage(0), doc->GetCDocument()->GetPage(0), 0, nullptr, page,
                                 greyPage.get(), profile.get(), nullptr, nullptr, false, percent, error, nullptr));
  EXPECT_EQ(error, L"Feature not supported");
  // The scripted detector notes its start, so an empty record proves that the check came before
  // it.
  EXPECT_EQ(Record(), "");
  // A zone profile named for machine print.
  error.clear();
  EXPECT_FALSE(engine.Recognize2(doc->GetPage(0), doc->GetCDocument()->GetPage(0), 0, nullptr, page, grey.get(),
                                 profile.get(), handZone.get(), nullptr, false, percent, error, nullptr));
  EXPECT_EQ(error, L"Feature not supported");
  EXPECT_EQ(percent, -1);
}

TEST_F(Engine, SplitSendsEachPartToItsProfileAndLoadsTheDetectorPerPage) {
  // The region's corners are inclusive: 60..79 by 40..59 is exactly the page's hand ink. Each
  // part's word lies on its own ink.
  Script("percent 40\nregion 60 40 79 59 0\n");
  machineScript.words = {{L"Name", 10, 10, 20, 10}};
  handScript.words = {{L"Anna", 60, 40, 20, 20}};
  Use(machine.get(), handPage.get());
  Ref<XDocument> doc(Document());
  ASSERT_EQ(Run(doc.get()), L"");
  // The words of the machine-print part come first on the page, then those of the hand-print part.
  EXPECT_EQ(Words(doc.get()), (std::vector<std::wstring>{L"Name", L"Anna"}));
  ASSERT_EQ(machineScript.seen.size(), 1u);
  ASSERT_EQ(handScript.seen.size(), 1u);
  Image* machineImage = machineScript.seen[0];
  Image* handImage = handScript.seen[0];
  // Each image must keep all ink of its own part and none of the other's: 200 and 0 on the
  // machine-print side, 400 and 0 on the hand-print side.
  EXPECT_EQ(Ink(machineImage, 10, 10, 20, 10), 200);
  EXPECT_EQ(Ink(machineImage, 60, 40, 20, 20), 0);
  EXPECT_EQ(Ink(handImage, 60, 40, 20, 20), 400);
  EXPECT_EQ(Ink(handImage, 10, 10, 20, 10), 0);
  EXPECT_EQ(doc->GetXValue(L"PercentageHP_Page0"), L"40");
  EXPECT_TRUE(doc->GetPage(0)->GetOCRPerformed());
  // Bound at the start, given back and bound again right before the
  // detection, given back after it.
  EXPECT_EQ(Record(), "init\nshutdown\ninit\ndetect 120 80 2\nshutdown\n");
}

TEST_F(Engine, TheLineFreeImageGoesToTheDetectorInItsPolarityAndComesBack) {
  // The scripted detector draws the ink it sees in the region into the hand
  // mask. In the host's bitonal images of interpretation 0 a set bit is
  // black, so the engine inverts them for the call; one of interpretation 1
  // holds black as cleared bits, the detector's own form, and goes as it is.
  // The machine-print rules read the line-free image in the detector's form,
  // so both give the same split, and the image comes back as it was.
  Script("percent 50\nregion 60 40 79 59 0\n");
  Use(machine.get(), nullptr);
  for (auto photometric : {PI_MinIsWhite, PI_MinIsBlack}) {
    machineScript.Clear();
    Ref<XDocument> doc(Document());
    Image* page = doc->GetCDocument()->GetPage(0)->GetImage();
    Ref<Image> lineFree(Image::Create());
    lineFree->SetupImage(120, 80, 0, 1, 1, 300, 300, photometric, IFF_Unknown, PC_Contiguous);
    lineFree->CopyRect(page, 0, 0, 0, 0, 120, 80);
    // The engine may change the caller's image for the length of the call, so its bytes are kept
    // here and the whole buffer is compared afterwards.
    const std::vector<uint8_t> before(lineFree->GetData(), lineFree->GetData() + lineFree->GetImageByteSize());
    MixedEngine engine;
    int percent = 0;
    std::wstring error;
    ASSERT_TRUE(engine.Recognize2(doc->GetPage(0), doc->GetCDocument()->GetPage(0), 0, nullptr, page,
                                  lineFree.get(), profile.get(), machine.get(), nullptr, false, percent, error,
                                  nullptr));
    EXPECT_EQ(std::vector<uint8_t>(lineFree->GetData(), lineFree->GetData() + lineFree->GetImageByteSize()), before);
    ASSERT_EQ(machineScript.seen.size(), 1u);
    Image* machineImage = machineScript.seen[0];
    EXPECT_EQ(Ink(machineImage, 10, 10, 20, 10), 200) << photometric;
    EXPECT_EQ(Ink(machineImage, 60, 40, 20, 20), 0) << photometric;
    // A blank spot of the page. If the split took the polarity the wrong way round, these 10 x 10
    // pixels would turn up as ink.
    EXPECT_EQ(Ink(machineImage, 40, 0, 10, 10), 0) << photometric;
  }
}

TEST_F(Engine, GreyAndColourPagesAreSplitInTheirOwnColours) {
  for (auto kind : {tarn::testing::PageKind::kGray, tarn::testing::PageKind::kColour}) {
    Script("percent 60\nregion 60 40 79 59 0\n");
    // New scripts for each kind keep the seen images apart, and Use replaces both entries, so the
    // profiles released at the end of the previous pass are not asked again.
    PageScript m, h;
    Ref<ScriptedPageProfile> mp(ScriptedPageProfile::Create(&m));
    Ref<ScriptedPageProfile> hp(ScriptedPageProfile::Create(&h));
    Use(mp.get(), hp.get());
    Ref<XDocument> doc(Document(kind));
    ASSERT_EQ(Run(doc.get()), L"");
    ASSERT_EQ(m.seen.size(), 1u);
    // The part must reach its profile with the page's own samples, one for grey and three for
    // colour, although the detector's work is done on a bitonal image.
    EXPECT_EQ(m.seen[0]->GetSamplesPerPixel(), kind == tarn::testing::PageKind::kGray ? 1 : 3);
    EXPECT_EQ(Ink(m.seen[0], 10, 10, 20, 10), 200);
    EXPECT_EQ(Ink(m.seen[0], 60, 40, 20, 20), 0);
    EXPECT_EQ(Ink(h.seen[0], 60, 40, 20, 20), 400);
    EXPECT_EQ(Ink(h.seen[0], 10, 10, 20, 10), 0);
  }
}

TEST_F(Engine, SingleProfileModeChoosesByThePercentage) {
  profile->SetUseSingleProfileOnly(true);
  profile->SetMinHandPrint(50);
  Use(machine.get(), handPage.get());
  // The minimum counts as reached when it is equalled: with 50 set, a page of 50 percent goes to
  // the hand-print profile and one of 49 to the machine-print profile.
  for (const auto& [percent, hand] : {std::pair{50, true}, std::pair{49, false}}) {
    // Both scripts are emptied so that the counts of seen images below belong to this pass alone.
    machineScript.Clear();
    handScript.Clear();
    Script("percent " + std::to_string(percent) + "\nregion 60 40 79 59 0\n");
    Ref<XDocument> doc(Document());
    ASSERT_EQ(Run(doc.get()), L"");
    EXPECT_EQ(handScript.seen.size(), hand ? 1u : 0u) << percent;
    EXPECT_EQ(machineScript.seen.size(), hand ? 0u : 1u) << percent;
    // The whole page goes, hand print and machine print together.
    Image* seen = hand ? handScript.seen.at(0) : machineScript.seen.at(0);
    // The page is not split in this mode, so the chosen profile sees 200 + 400 = 600 black pixels.
    EXPECT_EQ(Ink(seen, 10, 10, 20, 10) + Ink(seen, 60, 40, 20, 20), 600);
    EXPECT_NE(Record().find("detect 120 80 0"), std::string::npos);
  }
}

// The zone delivers single characters, and the engine joins them into words. A blank ends a word
// and is dropped, while a separator ends a word and becomes a word of its own. With the slash as
// separator the seven characters give AB, 12, / and 3; with only # as separator, 12/3 stays whole.
TEST_F(Engine, ZoneResultsAreCutAtTheSeparatorsOfTheMachineProfile) {
  // A, B, a blank, 1, 2, a slash and 3.
  const std::vector<ScriptedWord> characters = {{L"A", 60, 40, 4, 8}, {L"B", 64, 40, 4, 8}, {L" ", 68, 40, 2, 8},
                                                {L"1", 70, 40, 3, 8}, {L"2", 73, 40, 3, 8}, {L"/", 76, 40, 2, 8},
                                                {L"3", 78, 40, 2, 8}};
  Ref<PageRecogProfileFR> fr(PageRecogProfileFR::Create(0));
  fr->SetWordSeparators(L"#");
  struct Case {
    RecogProfile* machineProfile;
    bool single;  // the FR stand-in recognizes nothing: hand print alone
    std::vector<std::wstring> words;
  };
  const Case cases[] = {
      {nullptr, false, {L"AB", L"12", L"/", L"3"}},  // the mixed profile's own "/:()-#"
      {fr.get(), true, {L"AB", L"12/3"}},            // the FR profile's
  };
  for (const Case& c : cases) {
    Script("percent 60\nregion 60 40 79 59 0\n");
    profile->SetUseSingleProfileOnly(c.single);
    zoneScript.answers = {{characters, 0.8, 0}};
    // Use ignores the null machine profile of a case, so without this an entry from another case
    // would stay registered.
    callback.profiles.clear();
    Use(c.machineProfile, handZone.get());
    Ref<XDocument> doc(Document());
    ASSERT_EQ(Run(doc.get()), L"");
    EXPECT_EQ(Words(doc.get()), c.words);
  }
  // The zones are read in the region's rectangle: on the hand-print image
  // in split mode, on the line-free page in single-profile mode.
  ASSERT_EQ(zoneScript.calls.size(), 2u);
  EXPECT_EQ(zoneScript.calls[0].left, 60);
  EXPECT_EQ(zoneScript.calls[0].top, 40);
  EXPECT_EQ(zoneScript.calls[0].width, 20);
  EXPECT_EQ(zoneScript.calls[0].height, 20);
}

TEST_F(Engine, RegionsBecomeBoxesLastRegionFirst) {
  Script(
      "region 0 0 9 9 0\n"
      "region 20 0 29 9 50\n"
      "region 40 0 49 9 51\n"
      "region 60 0 60 9 0\n"   // one pixel wide: no box
      "region 70 0 79 9 100\n");
  zoneScript.answers = {{{}, 0.0, 0}, {{}, 0.9, 0}};  // no confidence / no text: no words, boxes stay
  Use(nullptr, handZone.get());
  Ref<XDocument> doc(Document());
  ASSERT_EQ(Run(doc.get()), L"");
  XDocPage* page = doc->GetPage(0);
  EXPECT_EQ(page->GetWordCount(), 0u);
  ASSERT_EQ(page->GetBoxCount(), 4u);
  // The five regions are taken from last to first. 70 gives the first box, the one-pixel region at
  // 60 is dropped, then follow 40, 20 and 0. Corners are inclusive, so 0..9 is 10 wide.
  const int32_t lefts[] = {70, 40, 20, 0};
  // The tag comes from the last number of the region line: 0 and 50 give 1, 51 and 100 give 2, so
  // the change lies between 50 and 51. In box order the numbers are 100, 51, 50, 0.
  const int32_t tags[] = {2, 2, 1, 1};
  for (unsigned int i = 0; i < 4; ++i) {
    XDocBox* box = page->GetBox(i);
    EXPECT_EQ(box->GetLeft(), lefts[i]);
    EXPECT_EQ(box->GetWidth(), 10);
    EXPECT_EQ(box->GetHeight(), 10);
    EXPECT_EQ(box->GetLongTag(), tags[i]);
    EXPECT_EQ(box->GetStartLine(), -1);
    EXPECT_EQ(box->GetEndLine(), -1);
    EXPECT_DOUBLE_EQ(box->GetConfidence(), 1.0);
    EXPECT_EQ(box->GetPageIndex(), 0);
  }
  // Four zones were read (the one-pixel region is skipped).
  EXPECT_EQ(zoneScript.calls.size(), 4u);
}

TEST_F(Engine, NeitherProfileStillDetectsAndAddsBoxes) {
  // With no profile registered nothing can be read, but the page still counts as done: the
  // detector runs, and its percentage and region are stored. The last number of its detect line is
  // 0, as in single-profile mode, against 2 in a split.
  Script("percent 12\nregion 60 40 79 59 0\n");
  Ref<XDocument> doc(Document());
  ASSERT_EQ(Run(doc.get()), L"");
  EXPECT_EQ(doc->GetPage(0)->GetWordCount(), 0u);
  EXPECT_EQ(doc->GetPage(0)->GetBoxCount(), 1u);
  EXPECT_EQ(doc->GetXValue(L"PercentageHP_Page0"), L"12");
  EXPECT_NE(Record().find("detect 120 80 0"), std::string::npos);
}

TEST_F(Engine, AReportedTurnSuppressesHandWordsBoxesAndIsRetriedAtMostThrice) {
  Script("percent 20\nregion 60 40 79 59 0\n");
  // One turn is reported per pass. Four are scripted so that a turn is still waiting when the
  // engine stops after the third pass.
  machineScript.report = {ROT_270, ROT_180, ROT_90, ROT_270};  // keeps turning
  machineScript.words = {{L"Name", 10, 10, 20, 10}};
  handScript.words = {{L"Anna", 60, 40, 20, 20}};
  profile->SetDetectOrientation(true);
  Use(machine.get(), handPage.get());
  Ref<XDocument> doc(Document());
  ASSERT_EQ(Run(doc.get()), L"");
  EXPECT_EQ(machineScript.seen.size(), 3u);
  // The hand-print profile must not be called at all after a turn: the regions were found on the
  // unturned page and would no longer fit. The machine words appear once, not once per pass.
  EXPECT_TRUE(handScript.seen.empty());
  EXPECT_EQ(Words(doc.get()), (std::vector<std::wstring>{L"Name"}));
  EXPECT_EQ(doc->GetPage(0)->GetBoxCount(), 0u);
  EXPECT_EQ(callback.rotations.size(), 3u);
  // Detection is asked for in the first pass only; the later passes get
  // images turned by the reported rotation.
  EXPECT_EQ(machineScript.rotations, (std::vector<XDocRotationType>{XDocRotationUnknown, XDocRotationNone,
                                                                    XDocRotationNone}));
  EXPECT_EQ(machineScript.seen[0]->GetImageWidth(), 120u);
  EXPECT_EQ(machineScript.seen[1]->GetImageWidth(), 80u);
  // The first report, 270 degrees, makes the second image 80 wide. The third is 120 wide again,
  // which fits the 180 degrees of the second report applied to the unturned page; added to the
  // first turn it would give 80.
  EXPECT_EQ(machineScript.seen[2]->GetImageWidth(), 120u);
  // The percentage does not depend on the page's direction and is stored in spite of the turns.
  EXPECT_EQ(doc->GetXValue(L"PercentageHP_Page0"), L"20");
}

TEST_F(Engine, AFailedPartRecognitionFailsThePageUnmarked) {
  Script("percent 20\nregion 60 40 79 59 0\n");
  struct Case {
    bool machineFails;
    int32_t zoneCode;
  };
  // In the first case the machine-print recognizer fails; in the second it succeeds and the
  // hand-print zone returns -3. The later failure must undo nothing less: a half-read page must
  // not look finished.
  for (const Case c : {Case{true, 0}, Case{false, -3}}) {
    PageScript m;
    m.fail = c.machineFails;
    Ref<ScriptedPageProfile> mp(ScriptedPageProfile::Create(&m));
    zoneScript.answers = {{{{L"A", 60, 40, 4, 8}}, 0.9, c.zoneCode}};
    callback.profiles.clear();
    Use(mp.get(), handZone.get());
    Ref<XDocument> doc(Document());
    const std::wstring error = Run(doc.get());
    // Finding the prefix at position 0 means that the text starts with it; what follows depends on
    // the part that failed.
    EXPECT_EQ(error.rfind(L"Recognize failed: ", 0), 0u) << tarn::platform::ToUtf8(error);
    EXPECT_FALSE(doc->GetPage(0)->GetOCRPerformed());
    // The detector had already given 20 percent by then, so the value may be stored only after
    // both parts have succeeded.
    EXPECT_FALSE(doc->XValueExists(L"PercentageHP_Page0"));
  }
}

TEST_F(Engine, APageWithoutImageKeepsItsItemsAndGetsNoPercentage) {
  XDocument* raw = XDocument::Create();
  Ref<XDocument> doc(raw);
  doc->GetCDocument()->AddPage();  // no image, no file
  XDocRepresentation* representation = XDocRepresentation::Create();
  doc->AddRepresentation(representation);
  representation->Release();
  // A word from an earlier reading. It must survive, since a page that cannot be read again must
  // not lose what it has.
  XDocWord* word = XDocWord::Create();
  word->SetText(L"old");
  doc->GetPage(0)->AddNewWord(word);
  word->Release();
  // A page without an image is passed over without an exception, which lets a run over many pages
  // go on to the next.
  ASSERT_EQ(Run(doc.get()), L"");
  EXPECT_EQ(Words(doc.get()), (std::vector<std::wstring>{L"old"}));
  EXPECT_FALSE(doc->XValueExists(L"PercentageHP_Page0"));
  EXPECT_FALSE(doc->GetPage(0)->GetOCRPerformed());
}

TEST_F(Engine, RequestedPageAloneIsRecognisedAndItsValueSetOnARerun) {
  Script("percent 33\n");
  // Five pages without a representation: the recognizer has to make one, checked by its name
  // below, and must then touch page index 2 alone.
  Ref<XDocument> doc(Document(tarn::testing::PageKind::kBitonal, 5, false));
  Ref<PageRecognizer> recognizer(profile->CreateRecognizer());
  // The second run meets the representation and the value left by the first, and must set the
  // value again instead of failing on it.
  for (int run = 0; run < 2; ++run) {
    recognizer->Recognize(doc.get(), profile.get(), 2);
    EXPECT_EQ(doc->GetXValue(L"PercentageHP_Page2"), L"33");
    EXPECT_FALSE(doc->XValueExists(L"PercentageHP_Page1"));
  }
  EXPECT_EQ(doc->GetRepresentation(0)->GetName(), L"Mixed");
  EXPECT_TRUE(doc->GetPage(2)->GetOCRPerformed());
  EXPECT_FALSE(doc->GetPage(0)->GetOCRPerformed());
}

TEST_F(Engine, AProfileOfAnotherClassOrNullArgumentsGive3001) {
  Ref<XDocument> doc(Document());
  Ref<PageRecognizer> recognizer(profile->CreateRecognizer());
  // A page profile of another class is treated like a missing one, so all three cases give the
  // same id and text.
  const std::pair<XDocument*, PageRecogProfile*> cases[] = {
      {doc.get(), machine.get()}, {nullptr, profile.get()}, {doc.get(), nullptr}};
  for (const auto& [d, p] : cases) {
    try {
      recognizer->Recognize(d, p, -1);
      ADD_FAILURE() << "no exception";
    } catch (const PageRecognizerExceptionMixed& e) {
      EXPECT_EQ(e.GetErrorId(), 3001);
      EXPECT_EQ(e.GetErrorDescription(), L"At least one of the required arguments is NULL.");
    }
  }
  std::wstring engine, build;
  recognizer->GetVersion(engine, build);
  EXPECT_EQ(engine, L"1.0");
  EXPECT_EQ(build, L"5,5,4502");
  EXPECT_TRUE(recognizer->IsParallelizable());
  // An id without a text of its own gets a fallback that carries the number, so the message still
  // tells which error it was.
  EXPECT_EQ(PageRecognizerExceptionMixed(17).GetErrorDescription(), L"Unknown PageRecognizerExceptionMixed #17");
}

}  // namespace

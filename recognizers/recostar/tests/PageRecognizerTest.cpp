// The page road: a document page through the stand-in engine into words of
// the document's "RecoStar" representation, with turned pages, the host's
// callbacks and the failures.
#include "PageRecognizerRecoStar.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include "RecoStarTestSupport.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/PageRecognizerCallback.h"
#include "tarn/RecoStarRecognizerExceptions.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"

namespace {

using namespace Tarn;
using recostar_test::EngineRun;
using recostar_test::TestDocument;
using tarn::testing::RecoStarScript;

// Boxes are compared edge by edge, in the order left, top, width, height. Width and height hold
// the word's inclusive extent, so a character scripted 8 wide is expected as 9.
struct Box {
  int32_t left, top, width, height;
  bool operator==(const Box& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

// GoogleTest picks this operator up by argument lookup and prints both boxes when an EXPECT_EQ on
// them fails.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << "," << b.top << "," << b.width << "," << b.height << ")";
}

struct SeenWord {
  Box box;
  double confidence;
};

// Keys the words by their text so that tests need not know their order. Words with equal text
// share one entry and the last one wins, so the map's size counts distinct texts. Representation 0
// must already exist, which here means after a call to Recognize.
std::map<std::wstring, SeenWord> WordsOf(XDocument* doc, int page) {
  std::map<std::wstring, SeenWord> words;
  XDocPage* p = doc->GetRepresentation(0)->GetPage(static_cast<unsigned int>(page));
  for (unsigned int i = 0; i < p->GetWordCount(); ++i) {
    XDocWord* w = p->GetWord(i);
    words[w->GetText()] = SeenWord{{w->GetLeft(), w->GetTop(), w->GetWidth(), w->GetHeight()}, w->GetConf()};
  }
  return words;
}

// Two blocks (and a skipped one): two lines in the first, one in the second;
// a rejected character, alternatives, and a date with separators.
RecoStarScript TwoBlocks() {
  // The calls nest by order: a Rect belongs to the latest Word, an Alt to the Rect before it. The
  // second Word mixes digits with '/', one of the representation's separation characters, so the
  // five characters are expected back as the three words "12", "/" and "05".
  RecoStarScript script;
  script.Block()
      .Line()
      .Word()
      .Rect('A', 10, 20, 8, 10, 255)
      .Alt('4', 90)
      .Rect('B', 20, 20, 8, 10, 128)
      .Word()
      .Rect('1', 40, 20, 6, 10, 200)
      .Rect('2', 48, 20, 6, 10, 210)
      .Rect('/', 56, 20, 6, 10, 150)
      .Rect('0', 64, 20, 6, 10, 220)
      .Rect('5', 72, 20, 6, 10, 230)
      .Line()
      .Word()
      .Rect('C', 10, 50, 8, 10, 100)
      .Rect('X', 20, 50, 8, 10, 200, true)
      .Alt('Y', 60)
      .Block(true)
      .Line()
      .Word()
      .Rect('Q', 500, 500, 8, 10, 255)
      .Block()
      .Line()
      .Word()
      .Rect('Z', 300, 100, 9, 12, 0);
  return script;
}

// Records what the recognizer reports and lets a test step in at two points: onStart before a page
// is processed, onRotate while a found rotation is being decided. The handlers with empty bodies
// leave their flags and pointers as the caller set them.
class Callback : public PageRecognizerCallback {
 public:
  void OnStartPageProcessing(int32_t page, int32_t, bool*) override {
    started.push_back(page);
    if (onStart) onStart(page);
  }
  void OnEndPageProcessing(int32_t page, int32_t, bool*) override { ended.push_back(page); }
  void OnReportRecognizedRect(int32_t, int32_t, int32_t, int32_t, int32_t, bool*) override {}
  void OnReportPercentage(int32_t, bool*) override {}
  // The rotation is stored before the flags are worked out, so size() is 1 on the first report. A
  // retry is therefore asked for once at most, and later reports in the same test get false. The
  // hook runs last, when both flags are already set.
  void OnRotate(int32_t, eRotationType rotation, bool* cancelFlag, bool* retryFlag) override {
    rotations.push_back(rotation);
    *cancelFlag = cancel;
    *retryFlag = retry && rotations.size() == 1;
    if (onRotate) onRotate();
  }
  void OnGetRecogProfileByID(int32_t, RecogProfile**) override {}

  bool cancel = false;
  bool retry = false;
  // Both hooks may be left empty; the handlers test them before calling.
  std::function<void(int32_t)> onStart;
  std::function<void()> onRotate;
  std::vector<int32_t> started, ended;
  std::vector<eRotationType> rotations;
};

class PageRoad : public ::testing::Test {
 protected:
  // Each test gets a fresh profile and recognizer, and the tests change the profile through
  // profile_ after the recognizer was made. Recognize is handed the same profile again as an
  // argument.
  void SetUp() override {
    profile_ = PageRecogProfileRecoStar::Create(0);
    profile_->SetIPP(L"");  // the stand-in engine has no IPP files
    recognizer_ = profile_->CreateRecognizer();
    // The recognizer gets the address of a fixture member, which lives until after TearDown has
    // released the recognizer.
    recognizer_->SetCallback(&callback_);
  }
  void TearDown() override {
    recognizer_->Release();
    profile_->Release();
  }
  // As a member, the engine set-up is in place before SetUp runs and goes away only after
  // TearDown, so profile and recognizer are made and released within its lifetime.
  EngineRun engine_;
  Callback callback_;
  PageRecogProfileRecoStar* profile_ = nullptr;
  PageRecognizer* recognizer_ = nullptr;
};

TEST_F(PageRoad, ScriptedResultBecomesWordsOfTheRecoStarRepresentation) {
  engine_.Script(TwoBlocks());
  TestDocument doc(1);
  // A page index of -1 takes in all pages of the document; 0 or above picks that one page.
  EXPECT_EQ(recognizer_->Recognize(doc.doc, profile_, -1), 0);
  ASSERT_EQ(doc.doc->GetRepresentationCount(), 1u);
  XDocRepresentation* rep = doc.doc->GetRepresentation(0);
  EXPECT_EQ(rep->GetName(), L"RecoStar");
  EXPECT_EQ(rep->GetWordSeparationCharacters(), L"/:()-#");
  EXPECT_TRUE(rep->GetPage(0)->GetOCRPerformed());
  const auto words = WordsOf(doc.doc, 0);
  // The six are "AB", "12", "/", "05", "C^" and "Z". The "Q" of the skipped block must not be
  // among them.
  ASSERT_EQ(words.size(), 6u);
  // Right and bottom of a character are origin + edge; a word spans them inclusively.
  EXPECT_EQ(words.at(L"AB").box, (Box{10, 20, 19, 11}));
  // A word is as sure as its least sure character: 'A' has 255 and 'B' 128, which gives 128 / 255.
  // The alternative '4' with 90 plays no part.
  EXPECT_DOUBLE_EQ(words.at(L"AB").confidence, 128 / 255.0);
  // '1' starts at 40 and '2' ends at 48 + 6 = 54, so the inclusive width is 54 - 40 + 1 = 15.
  EXPECT_EQ(words.at(L"12").box, (Box{40, 20, 15, 11}));
  EXPECT_DOUBLE_EQ(words.at(L"12").confidence, 200 / 255.0);
  EXPECT_EQ(words.at(L"/").box, (Box{56, 20, 7, 11}));
  EXPECT_DOUBLE_EQ(words.at(L"/").confidence, 150 / 255.0);
  EXPECT_EQ(words.at(L"05").box, (Box{64, 20, 15, 11}));
  // The rejected 'X' appears as '^' but still counts for the box: from 10 to 20 + 8 = 28 makes 19.
  EXPECT_EQ(words.at(L"C^").box, (Box{10, 50, 19, 11}));
  // The rejected character pulls the word down to 0.1, although 'C' alone would give 100 / 255,
  // about 0.39.
  EXPECT_DOUBLE_EQ(words.at(L"C^").confidence, 0.1);
  EXPECT_EQ(words.at(L"Z").box, (Box{300, 100, 10, 13}));
  EXPECT_DOUBLE_EQ(words.at(L"Z").confidence, 0.0);
  // Two lines come from the first block and one from the last; the skipped block adds none.
  EXPECT_EQ(rep->GetTextLineCount(), 3u);  // line analysis ran
  const auto runs = engine_.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].objects.at("Operator"), "FullPageOperator");
  EXPECT_EQ(runs[0].params.at("Operator/Country"), "USA");
  // Without detection the operator must be absent from the engine's set-up altogether, not merely
  // switched off.
  EXPECT_EQ(runs[0].objects.count("Operator/ImageProcessing/BinaryImageSequence/AutoRotate"), 0u);
}

// One orientation reported by the engine, with the page rotation and word box expected from it.
struct Turn {
  int degrees;
  XDocRotationType rotation;
  Box box;  // the word "A" in the turned page of 1000 x 600
};

// The scripted 'A' covers x 10 to 18 and y 20 to 30 on a page of 1000 x 600. At 90 degrees the old
// y becomes the new x, so left is 20, and top is 1000 - 18 = 982, with width and height exchanged.
// At 180 the box starts at 1000 - 18 = 982 and 600 - 30 = 570. At 270 left is 600 - 30 = 570 and
// top is the old x, 10.
const Turn kTurns[] = {{90, XDocRotationCounterclockwise, {20, 982, 11, 9}},
                       {180, XDocRotationUpsideDown, {982, 570, 9, 11}},
                       {270, XDocRotationClockwise, {570, 10, 11, 9}}};

// Engine boxes near the 32-bit limits are held inside the page image that
// the engine was given, so the words built from them stay on the page.
TEST_F(PageRoad, BoxesAtTheLimitsGiveWordsInsideThePage) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Adding edge to origin would leave the 32-bit range for 'B' (kMax - 1 + 10) and for 'C' (10 +
  // kMax), so the limits must be applied without a plain 32-bit sum.
  engine_.Script(RecoStarScript()
                     .Line()
                     .Word()
                     .Rect('A', kMin, kMin, 10, 10, 255)
                     .Rect('B', kMax - 1, kMax - 1, 10, 10, 255)
                     .Word()
                     .Rect('C', 10, 10, kMax, kMax, 255));
  TestDocument doc(1, 1000, 600);
  recognizer_->Recognize(doc.doc, profile_, -1);
  const auto words = WordsOf(doc.doc, 0);
  ASSERT_EQ(words.size(), 2u);
  // 'A' is held at 0,0 and 'B' at the last pixel, 999,599, so the inclusive word covers the whole
  // page.
  EXPECT_EQ(words.at(L"AB").box, (Box{0, 0, 1000, 600}));
  // The origin stays at 10,10 and only the far corner is held: 999 - 10 + 1 = 990 and 599 - 10 + 1
  // = 590.
  EXPECT_EQ(words.at(L"C").box, (Box{10, 10, 990, 590}));
}

TEST_F(PageRoad, TurnedPagesAreRotatedWithTheirWords) {
  for (const Turn& turn : kTurns) {
    engine_.Script(RecoStarScript().Orientation(turn.degrees).Rect('A', 10, 20, 8, 10, 255));
    TestDocument doc(1, 1000, 600);
    // Detection needs both conditions: a page of unknown rotation and the profile's switch turned
    // on below.
    doc.ImagePage(0)->SetRotation(XDocRotationUnknown);
    profile_->SetDetectOrientation(true);
    recognizer_->Recognize(doc.doc, profile_, 0);
    EXPECT_EQ(doc.ImagePage(0)->GetRotation(), turn.rotation) << turn.degrees;
    // A quarter turn exchanges the image's edges, 1000 x 600 to 600 x 1000, while a half turn
    // keeps them. Checking the width shows that the image itself was turned and not just its
    // rotation mark.
    const bool quarter = turn.degrees != 180;
    EXPECT_EQ(doc.ImagePage(0)->GetImage()->GetImageWidth(), quarter ? 600u : 1000u);
    EXPECT_EQ(WordsOf(doc.doc, 0).at(L"A").box, turn.box) << turn.degrees;
    EXPECT_EQ(engine_.Runs().back().objects.at("Operator/ImageProcessing/BinaryImageSequence/AutoRotate"),
              "BinaryAutoRotateOperator");
  }
  // The callback is shared by the three passes, so its list holds one report for each, in table
  // order.
  EXPECT_EQ(callback_.rotations, (std::vector<eRotationType>{ROT_90, ROT_180, ROT_270}));
}

// The engine still finds the orientation, but the host's cancel flag keeps the page from being
// turned. The rotation stays unknown, the image stays 1000 wide, and the word has the same box for
// all three angles.
TEST_F(PageRoad, CancelledRotationKeepsWordsOnThePageAsItLies) {
  callback_.cancel = true;
  for (const Turn& turn : kTurns) {
    engine_.Script(RecoStarScript().Orientation(turn.degrees).Rect('A', 10, 20, 8, 10, 255));
    TestDocument doc(1, 1000, 600);
    doc.ImagePage(0)->SetRotation(XDocRotationUnknown);
    profile_->SetDetectOrientation(true);
    recognizer_->Recognize(doc.doc, profile_, 0);
    EXPECT_EQ(doc.ImagePage(0)->GetRotation(), XDocRotationUnknown);
    EXPECT_EQ(doc.ImagePage(0)->GetImage()->GetImageWidth(), 1000u);
    EXPECT_EQ(WordsOf(doc.doc, 0).at(L"A").box, (Box{10, 20, 9, 11})) << turn.degrees;
  }
}

TEST_F(PageRoad, DetectionRunsOnlyForPagesOfUnknownRotation) {
  // The script reports 90 degrees all the same; as the run is set up without the rotation
  // operator, that must have no effect on page or words.
  engine_.Script(RecoStarScript().Orientation(90).Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(1, 1000, 600);
  profile_->SetDetectOrientation(true);  // the page's rotation is known (none)
  recognizer_->Recognize(doc.doc, profile_, 0);
  EXPECT_TRUE(callback_.rotations.empty());
  EXPECT_EQ(doc.ImagePage(0)->GetRotation(), XDocRotationNone);
  EXPECT_EQ(WordsOf(doc.doc, 0).at(L"A").box, (Box{10, 20, 9, 11}));
  EXPECT_EQ(engine_.Runs().back().objects.count("Operator/ImageProcessing/BinaryImageSequence/AutoRotate"), 0u);
}

// The first pass finds 90 degrees and the callback asks for another pass. That one runs with
// detection off, so it reports no rotation and the words are placed on the page as it lies.
TEST_F(PageRoad, RetryRecognisesThePageAgainWithoutDetection) {
  callback_.retry = true;
  engine_.Script(RecoStarScript().Orientation(90).Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(1, 1000, 600);
  doc.ImagePage(0)->SetRotation(XDocRotationUnknown);
  profile_->SetDetectOrientation(true);
  recognizer_->Recognize(doc.doc, profile_, 0);
  const auto runs = engine_.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].objects.count("Operator/ImageProcessing/BinaryImageSequence/AutoRotate"), 0u);
  // Detection is switched off on the caller's own profile for the second pass, so it has to be on
  // again when Recognize returns.
  EXPECT_TRUE(profile_->GetDetectOrientation());
  // A retry does not turn the page, nor does it settle its rotation.
  EXPECT_EQ(doc.ImagePage(0)->GetRotation(), XDocRotationUnknown);
  const auto words = WordsOf(doc.doc, 0);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words.at(L"A").box, (Box{10, 20, 9, 11}));
}

TEST_F(PageRoad, FailingRetryStillRestoresDetection) {
  callback_.retry = true;
  // The script is exchanged between the two passes: the first has already succeeded when the
  // callback runs, so the failure strikes the second, while detection is off.
  callback_.onRotate = [this] { engine_.Script(RecoStarScript().Fail("Work")); };
  engine_.Script(RecoStarScript().Orientation(90).Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(1);
  doc.ImagePage(0)->SetRotation(XDocRotationUnknown);
  profile_->SetDetectOrientation(true);
  try {
    recognizer_->Recognize(doc.doc, profile_, 0);
    FAIL() << "no failure";
  } catch (const PageRecognizerExceptionRecoStar& error) {
    EXPECT_EQ(error.GetErrorId(), 3002);
  }
  // Checked after the catch block, because the switch must be set back on the way out through the
  // exception as well.
  EXPECT_TRUE(profile_->GetDetectOrientation());
}

// After the retry pass orientation detection is on again, whatever the
// host's callback did to the profile before it asked for the retry.
TEST_F(PageRoad, RetrySwitchesDetectionOnAfterwards) {
  callback_.retry = true;
  // Turned off before the second pass starts. Putting back the value found at that point would
  // leave detection off, and the last check would fail.
  callback_.onRotate = [this] { profile_->SetDetectOrientation(false); };
  engine_.Script(RecoStarScript().Orientation(90).Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(1);
  doc.ImagePage(0)->SetRotation(XDocRotationUnknown);
  profile_->SetDetectOrientation(true);
  recognizer_->Recognize(doc.doc, profile_, 0);
  EXPECT_EQ(engine_.Runs().size(), 2u);
  EXPECT_TRUE(profile_->GetDetectOrientation());
}

// A document whose representation has fewer pages than its image side: the
// page without its document page is a missing argument (3001), not the
// document model's error.
TEST_F(PageRoad, ImagePageWithoutDocumentPageGives3001) {
  engine_.Script(RecoStarScript().Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(1);
  // The first call creates the representation with one page. The page added afterwards exists on
  // the image side only, which the next assertion makes sure of before the second call.
  recognizer_->Recognize(doc.doc, profile_, -1);
  doc.doc->GetCDocument()->AddPage()->SetImage(doc.ImagePage(0)->GetImage());
  ASSERT_EQ(doc.doc->GetRepresentation(0)->GetPageCount(), 1u);
  try {
    recognizer_->Recognize(doc.doc, profile_, -1);
    FAIL() << "no failure";
  } catch (const PageRecognizerExceptionRecoStar& error) {
    EXPECT_EQ(error.GetErrorId(), 3001);
  }
  // Page 0 comes before the faulty page in the run and still has its word after the exception.
  EXPECT_EQ(WordsOf(doc.doc, 0).size(), 1u);
}

TEST_F(PageRoad, PageSelectionCallbacksAndSkippedPages) {
  engine_.Script(RecoStarScript().Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(4);
  // A page with suppressed recognition gets neither callbacks nor an engine run, so four pages
  // lead to three runs, and the run goes on with page 3.
  doc.ImagePage(2)->SetSuppressOCR(true);
  recognizer_->Recognize(doc.doc, profile_, -1);
  EXPECT_EQ(callback_.started, (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(callback_.ended, (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(engine_.Runs().size(), 3u);
  EXPECT_TRUE(WordsOf(doc.doc, 2).empty());
  EXPECT_FALSE(doc.doc->GetRepresentation(0)->GetPage(2)->GetOCRPerformed());
  callback_.started.clear();
  recognizer_->Recognize(doc.doc, profile_, 1);
  EXPECT_EQ(callback_.started, (std::vector<int32_t>{1}));
  EXPECT_EQ(WordsOf(doc.doc, 1).size(), 1u);  // earlier words of the page replaced
}

TEST_F(PageRoad, PageWithoutImageIsLeftAlone) {
  engine_.Script(RecoStarScript().Rect('A', 10, 20, 8, 10, 255));
  TestDocument doc(1);
  // Page 1 gets no image, page 2 does. Both are added before the first Recognize, so the
  // representation has a page for each, and the one without an image is passed over without an
  // error.
  doc.doc->GetCDocument()->AddPage();
  doc.doc->GetCDocument()->AddPage()->SetImage(doc.ImagePage(0)->GetImage());
  recognizer_->Recognize(doc.doc, profile_, -1);
  EXPECT_FALSE(doc.doc->GetRepresentation(0)->GetPage(1)->GetOCRPerformed());
  EXPECT_TRUE(doc.doc->GetRepresentation(0)->GetPage(2)->GetOCRPerformed());
}

TEST_F(PageRoad, EngineFailureStopsTheRunAndKeepsEarlierPages) {
  engine_.Script(RecoStarScript().Rect('A', 10, 20, 8, 10, 255));
  // The script changes when page 1 starts, after page 0 has been recognised and stored with the
  // working one.
  callback_.onStart = [this](int32_t page) {
    if (page == 1) engine_.Script(RecoStarScript().Fail("CheckRequirements", 4, "refused"));
  };
  TestDocument doc(3);
  try {
    recognizer_->Recognize(doc.doc, profile_, -1);
    FAIL() << "no failure";
  } catch (const PageRecognizerExceptionRecoStar& error) {
    EXPECT_EQ(error.GetErrorId(), 3002);
    EXPECT_NE(error.GetMessageText().find(L"refused"), std::wstring::npos);
    // rfind with position 0 can match only at the start, so this tests the description's prefix;
    // the engine's own text is looked for in the message text instead.
    EXPECT_EQ(error.GetErrorDescription().rfind(L"Recognize failed: ", 0), 0u);
  }
  EXPECT_EQ(WordsOf(doc.doc, 0).size(), 1u);
  EXPECT_FALSE(doc.doc->GetRepresentation(0)->GetPage(2)->GetOCRPerformed());
  // Page 1 was started before it failed; page 2 was never reached.
  EXPECT_EQ(callback_.started, (std::vector<int32_t>{0, 1}));
}

TEST_F(PageRoad, MissingArgumentsAreRefused) {
  TestDocument doc(1);
  // Both lambdas are wrapped in std::function because the elements of a braced list in a range
  // loop need one common type.
  for (auto call : {std::function<void()>([&] { recognizer_->Recognize(nullptr, profile_, -1); }),
                    std::function<void()>([&] { recognizer_->Recognize(doc.doc, nullptr, -1); })}) {
    try {
      call();
      FAIL() << "accepted";
    } catch (const PageRecognizerExceptionRecoStar& error) {
      EXPECT_EQ(error.GetErrorId(), 3001);
      EXPECT_EQ(error.GetErrorDescription(), L"At least one of the required arguments is NULL.");
    }
  }
}

// A plain TEST, since the fixture would set up an engine. Profile and recognizer can be made
// without one; the failure comes only from Recognize.
TEST(PageRoadWithoutEngine, MissingEngineFolderGives3002) {
  tarn::testing::TempFolder empty;
  // The engine's folder is looked for below this variable, so an empty folder means no engine. The
  // same path returns in the message checked below.
  tarn::platform::SetEnv(L"CommonProgramFiles", recostar_test::Wide(empty.path()));
  PageRecogProfileRecoStar* profile = PageRecogProfileRecoStar::Create(0);
  profile->SetIPP(L"");
  PageRecognizer* recognizer = profile->CreateRecognizer();
  TestDocument doc(1);
  try {
    recognizer->Recognize(doc.doc, profile, -1);
    // Unlike FAIL, ADD_FAILURE does not leave the function, so the two Release calls below are
    // still reached.
    ADD_FAILURE() << "no failure";
  } catch (const PageRecognizerExceptionRecoStar& error) {
    EXPECT_EQ(error.GetErrorId(), 3002);
    EXPECT_EQ(error.GetMessageText(),
              L"Could not initialize engine. (" + recostar_test::Wide(empty.path()) + L"\\Zelkor\\RecoStar50\\bin)");
  }
  recognizer->Release();
  profile->Release();
}

}  // namespace

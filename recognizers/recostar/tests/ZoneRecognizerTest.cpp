// The zone road: a rectangle of a bilevel image through the stand-in engine
// into text, confidence and characters, and the post-processing of the
// text's spaces and line breaks into the character collection.
#include "ZoneRecognizerRecoStar.h"

#include <gtest/gtest.h>

#include <limits>

#include <thread>

#include "RecoStarTestSupport.h"
#include "tarn/Exceptions.h"
#include "tarn/RecoStarRecognizerExceptions.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;
using recostar_test::EngineRun;
using tarn::testing::RecoStarScript;

// Owns the single reference of a character collection. Copying is deleted because two holders
// would release the same reference twice.
class Chars {
 public:
  Chars() : chars(XDocChars::Create()) {}
  ~Chars() { chars->Release(); }
  Chars(const Chars&) = delete;
  Chars& operator=(const Chars&) = delete;
  XDocChar* at(int i) const { return chars->GetItem(i); }
  // Joins the items in order. Spaces put in by the post-processing are items of their own, so they
  // show up in the result and can be compared with the recognized text.
  std::wstring Texts() const {
    std::wstring out;
    for (unsigned int i = 0; i < chars->GetCount(); ++i) out += chars->GetItem(static_cast<int32_t>(i))->GetText();
    return out;
  }
  XDocChars* chars;
};

// Each test gets a 400 by 300 bilevel page, one profile and one recognizer, with a fresh job
// record to see what reached the engine.
class ZoneRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    tarn::testing::MakeBlankPage(image_.get(), tarn::testing::PageKind::kBitonal, 400, 300, 300, 300);
    profile_ = ZoneRecogProfileRecoStar::Create(0);
    // Clears the IPP so that the passes do not use the zone default, Remove Dots.
    profile_->SetIPP(L"");
    recognizer_ = profile_->CreateRecognizer();
  }
  void TearDown() override {
    recognizer_->Release();
    profile_->Release();
  }
  int32_t Recognize(int32_t left, int32_t top, int32_t width, int32_t height, XDocChars* chars) {
    return recognizer_->Recognize(image_.get(), profile_, left, top, width, height, text_, confidence_, chars,
                                  false, nullptr);
  }
  EngineRun engine_;
  tarn::testing::ImageRef image_;
  ZoneRecogProfileRecoStar* profile_ = nullptr;
  ZoneRecognizer* recognizer_ = nullptr;
  // The start values are ones no successful pass here yields, so a pass that leaves its outputs
  // untouched is noticed: an empty zone, for example, must turn them into empty text and 0.
  std::wstring text_ = L"old";
  double confidence_ = -1;
};

// Scripted confidences run to 255 and come out as fractions: 204 / 255 = 0.8 and 51 / 255 = 0.2.
// The fourth character is scripted as rejected, so it reads as ^ with 0.1 whatever its own 200
// would give.
TEST_F(ZoneRoad, TextConfidenceAndCharacters) {
  engine_.Script(RecoStarScript()
                     .Line()
                     .Word()
                     .Rect('A', 3, 4, 7, 9, 255)
                     .Alt('4', 51)
                     .Rect('B', 12, 4, 7, 9, 204)
                     .Line()
                     .Word()
                     .Rect('C', 3, 20, 7, 9, 153)
                     .Word()
                     .Rect('D', 20, 21, 7, 9, 200, true)
                     .Line());
  Chars chars;
  // The zone's origin is added to each engine box: A at 3, 4 becomes 103, 204 on the page.
  EXPECT_EQ(Recognize(100, 200, 50, 40, chars.chars), 0);
  // The text keeps the line break as two characters while the collection holds one space for it.
  // The empty last line adds nothing to either.
  EXPECT_EQ(text_, L"AB\r\nC ^");
  // The zone's confidence is that of its weakest character, here the rejected one, and not a mean
  // of 1.0, 0.8, 0.6 and 0.1.
  EXPECT_DOUBLE_EQ(confidence_, 0.1);
  EXPECT_EQ(chars.Texts(), L"AB C ^");
  // Boxes are in the whole image; width and height count both edges.
  EXPECT_EQ(chars.at(0)->GetLeft(), 103);
  EXPECT_EQ(chars.at(0)->GetTop(), 204);
  EXPECT_EQ(chars.at(0)->GetWidth(), 8);
  EXPECT_EQ(chars.at(0)->GetHeight(), 10);
  EXPECT_DOUBLE_EQ(chars.at(0)->GetConf(), 1.0);
  ASSERT_EQ(chars.at(0)->GetAlternativeCount(), 1);
  EXPECT_EQ(chars.at(0)->GetAlternative(0)->GetText(), L"4");
  EXPECT_DOUBLE_EQ(chars.at(0)->GetAlternative(0)->GetConf(), 0.2);
  EXPECT_EQ(chars.at(0)->GetAlternative(0)->GetWidth(), 8);
  EXPECT_DOUBLE_EQ(chars.at(1)->GetConf(), 0.8);
  // The line break between B and C: a space character after B.
  EXPECT_EQ(chars.at(2)->GetLeft(), 112 + 8);
  // The added space takes the top of B, 200 + 4, and not that of the next line.
  EXPECT_EQ(chars.at(2)->GetTop(), 204);
  // The space between C and D spans the gap.
  XDocChar* space = chars.at(4);
  // C starts at 103 and is 8 wide, so the gap runs from 111 to D at 120. In height the space
  // covers both neighbours: from the top of C, 220, to the bottom of D, 200 + 21 + 10 = 231.
  EXPECT_EQ(space->GetLeft(), 111);
  EXPECT_EQ(space->GetWidth(), 120 - 111);
  EXPECT_EQ(space->GetTop(), 220);
  EXPECT_EQ(space->GetHeight(), 231 - 220);
  EXPECT_TRUE(chars.at(5)->GetIsRejected());
  EXPECT_DOUBLE_EQ(chars.at(5)->GetConf(), 0.1);
  const auto runs = engine_.Runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(runs[0].image.has_value());
  // The engine receives only the zone cut out of the page, which is why its boxes are relative to
  // the zone.
  EXPECT_EQ(runs[0].image->width, 50);
  EXPECT_EQ(runs[0].image->height, 40);
  EXPECT_EQ(runs[0].objects.at("Operator"), "FormOperator");
  EXPECT_EQ(runs[0].params.at("Operator/Forms/#0/RecoOperators/#0/Font"), "1");
}

// A new block separates text just as a new line does, with one break in the text and one space in
// the collection. The third block has only an empty line, so no break trails after B.
TEST_F(ZoneRoad, BlocksAreSeparatedByALineBreak) {
  engine_.Script(RecoStarScript()
                     .Block()
                     .Line()
                     .Word()
                     .Rect('A', 0, 0, 5, 5, 255)
                     .Block()
                     .Line()
                     .Word()
                     .Rect('B', 0, 10, 5, 5, 255)
                     .Block()
                     .Line());
  Chars chars;
  Recognize(0, 0, 40, 40, chars.chars);
  EXPECT_EQ(text_, L"A\r\nB");
  EXPECT_EQ(chars.Texts(), L"A B");
}

// The word scripted with 10 is joined to both neighbours without a space, giving 123. The word
// scripted with 9 is left out along with its X, and just one space remains between 3 and 4.
TEST_F(ZoneRoad, JoiningAndSkippedWords) {
  engine_.Script(RecoStarScript()
                     .Line()
                     .Word()
                     .Rect('1', 0, 0, 5, 5, 255)
                     .Word(10)
                     .Rect('2', 6, 0, 5, 5, 255)
                     .Word()
                     .Rect('3', 12, 0, 5, 5, 255)
                     .Word(9)
                     .Rect('X', 18, 0, 5, 5, 255)
                     .Word()
                     .Rect('4', 30, 0, 5, 5, 255));
  // The collection is optional: with null the text is still built.
  Recognize(0, 0, 40, 40, nullptr);
  EXPECT_EQ(text_, L"123 4");
}

// Lines without characters produce no break, no space and no items, and the confidence becomes 0.
TEST_F(ZoneRoad, EmptyZoneGivesEmptyTextAndNoConfidence) {
  engine_.Script(RecoStarScript().Line().Line());
  Chars chars;
  Recognize(0, 0, 40, 40, chars.chars);
  EXPECT_EQ(text_, L"");
  EXPECT_DOUBLE_EQ(confidence_, 0.0);
  EXPECT_EQ(chars.chars->GetCount(), 0u);
}

TEST_F(ZoneRoad, RectangleMustBeInsideTheImageAndNotEmpty) {
  engine_.Script(RecoStarScript().Rect('A', 0, 0, 5, 5, 255));
  struct Case {
    int32_t left, top, width, height;
    bool accepted;
  };
  // The far edges may touch the image border but not pass it: 350 + 50 = 400 is accepted, 351 + 50
  // is not. The INT32_MAX rows start at 10, where a 32-bit sum of origin and size would overflow,
  // so the bounds test must not rely on one.
  const Case cases[] = {{0, 0, 400, 300, true},        {350, 250, 50, 50, true},   {351, 250, 50, 50, false},
                        {350, 251, 50, 50, false},     {-1, 0, 10, 10, false},     {0, -1, 10, 10, false},
                        {0, 0, 0, 10, false},          {0, 0, 10, 0, false},       {0, 0, -5, 10, false},
                        {10, 0, INT32_MAX, 10, false}, {0, 10, 10, INT32_MAX, false}};
  for (const Case& c : cases) {
    if (c.accepted) {
      EXPECT_EQ(Recognize(c.left, c.top, c.width, c.height, nullptr), 0);
      continue;
    }
    try {
      Recognize(c.left, c.top, c.width, c.height, nullptr);
      ADD_FAILURE() << c.left << " " << c.top << " " << c.width << " " << c.height;
    } catch (const BaseException& error) {
      // A bad rectangle is reported by an exception with this error id, not by the return value,
      // which is 0 for the accepted cases.
      EXPECT_EQ(error.GetErrorId(), ErrorId::kMissingObject);
    }
  }
}

// Engine boxes are outside input: boxes near the 32-bit limits are held
// inside the zone image that the engine was given, and reach the page
// moved by the zone's origin without overflow.
TEST_F(ZoneRoad, BoxesAtTheLimitsStayInsideTheZone) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // A has a far edge beyond the 32-bit range, B starts at its lower limit and carries an
  // alternative, and C starts inside the zone but reaches far out of it.
  engine_.Script(RecoStarScript()
                     .Line()
                     .Word()
                     .Rect('A', kMax - 3, kMax - 3, 10, 10, 255)
                     .Rect('B', kMin, kMin, kMax, kMax, 255)
                     .Alt('8', 51)
                     .Rect('C', 10, 10, kMax, kMax, 255));
  Chars chars;
  ASSERT_EQ(Recognize(100, 200, 50, 40, chars.chars), 0);
  EXPECT_EQ(text_, L"ABC");
  // Stops before the loop, which indexes three items.
  ASSERT_EQ(chars.chars->GetCount(), 3u);
  for (int i = 0; i < 3; ++i) {
    XDocChar* c = chars.at(i);
    EXPECT_GE(c->GetLeft(), 100) << i;
    EXPECT_GE(c->GetTop(), 200) << i;
    EXPECT_GT(c->GetWidth(), 0) << i;
    EXPECT_GT(c->GetHeight(), 0) << i;
    // The sum is made in 64 bits so that the check itself cannot overflow on a box that was not
    // held in.
    EXPECT_LE(int64_t(c->GetLeft()) + c->GetWidth(), 150) << i;
    EXPECT_LE(int64_t(c->GetTop()) + c->GetHeight(), 240) << i;
  }
  // A lies wholly to the right, so it shrinks onto the last column of the zone: 100 + 49 = 149.
  EXPECT_EQ(chars.at(0)->GetLeft(), 149);
  EXPECT_EQ(chars.at(2)->GetLeft(), 110);
  // C keeps its left edge at column 10 and is cut at column 49; counting both edges gives 49 - 10
  // + 1 = 40.
  EXPECT_EQ(chars.at(2)->GetWidth(), 40);
  ASSERT_EQ(chars.at(1)->GetAlternativeCount(), 1);
  // Boxes of alternatives are held inside the zone as well.
  EXPECT_GE(chars.at(1)->GetAlternative(0)->GetLeft(), 100);
}

TEST_F(ZoneRoad, OnlyBilevelImagesAreAccepted) {
  for (auto kind : {tarn::testing::PageKind::kGray, tarn::testing::PageKind::kColour}) {
    tarn::testing::ImageRef image;
    tarn::testing::MakeBlankPage(image.get(), kind, 40, 40, 300, 300);
    try {
      recognizer_->Recognize(image.get(), profile_, 0, 0, 10, 10, text_, confidence_, nullptr, false, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const ZoneRecognizerExceptionRecoStar& error) {
      EXPECT_EQ(error.GetErrorId(), 3003);
      EXPECT_EQ(error.GetErrorDescription(), L"Feature not supported");
    }
  }
  // Both refusals come before any engine work, so the record stays empty.
  EXPECT_TRUE(engine_.Runs().empty());
  std::vector<int32_t> v;
  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  // The variant for several zones reports E_NOTIMPL as its return value instead of throwing.
  EXPECT_EQ(recognizer_->Recognize2(image_.get(), profile_, 0, v, v, v, v, texts, confidences, false, nullptr),
            static_cast<int32_t>(0x80004001u));
}

TEST_F(ZoneRoad, FailedPassGives3002WithTheEngineText) {
  engine_.Script(RecoStarScript().Fail("Work", 4, "zone refused"));
  try {
    Recognize(0, 0, 40, 40, nullptr);
    FAIL() << "no failure";
  } catch (const ZoneRecognizerExceptionRecoStar& error) {
    EXPECT_EQ(error.GetErrorId(), 3002);
    // Only a part of the message is compared, as the engine's text may stand among other words.
    EXPECT_NE(error.GetMessageText().find(L"zone refused"), std::wstring::npos);
  }
  // The script would still fail the pass with 3002, so 3001 shows that a null profile is refused
  // before the engine's work.
  try {
    recognizer_->Recognize(image_.get(), nullptr, 0, 0, 10, 10, text_, confidence_, nullptr, false, nullptr);
    FAIL() << "no failure";
  } catch (const ZoneRecognizerExceptionRecoStar& error) {
    EXPECT_EQ(error.GetErrorId(), 3001);
  }
}

// The engine state is reached under one lock, so recognizers of several
// threads each get their own result.
TEST_F(ZoneRoad, ConcurrentPassesEachGetTheirResult) {
  engine_.Script(RecoStarScript().Line().Word().Rect('A', 0, 0, 5, 5, 255).Rect('B', 6, 0, 5, 5, 51));
  constexpr int kThreads = 4;
  constexpr int kPasses = 8;
  // Sized before the threads start; each thread counts in its own element, so the counters need no
  // lock.
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread makes its own recognizer, while all of them share the image and the profile,
      // which outlive the threads.
      ZoneRecognizer* recognizer = profile_->CreateRecognizer();
      for (int i = 0; i < kPasses; ++i) {
        std::wstring text;
        double confidence = 0;
        recognizer->Recognize(image_.get(), profile_, 10 * t, 0, 40, 40, text, confidence, nullptr, false,
                              nullptr);
        // The weaker character sets the confidence: B has 51 / 255 = 0.2.
        if (text == L"AB" && confidence == 0.2) ++good[static_cast<size_t>(t)];
      }
      recognizer->Release();
    });
  }
  // All threads are joined before the counters are read, and before the locals they capture by
  // reference go away.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(kThreads, kPasses));
  // 4 threads with 8 passes each must leave 32 recorded runs, so no pass is lost or mixed into
  // another.
  EXPECT_EQ(engine_.Runs().size(), static_cast<size_t>(kThreads * kPasses));
}

// The post-processing: the text as the engine's lines and words give it,
// and the characters of the collection after it.
struct PostCase {
  const wchar_t* text;
  // Compared with the joined items of the collection and not with the text string, so a line break
  // appears as one space.
  const wchar_t* expected;
};

TEST(ZoneTextPostProcessing, TableOfCases) {
  // Leading, doubled and trailing blanks and breaks; every blank between two
  // characters gets one character, the others none, and later ones still do.
  const PostCase cases[] = {
      {L"AB CD", L"AB CD"},
      {L"A  B", L"A B"},
      {L"\r\nA B", L"A B"},
      {L" A B", L"A B"},
      {L"A B ", L"A B"},
      {L"A\r\nB C", L"A B C"},
      {L"\r\n\r\nA\r\nB", L"A B"},
      {L"", L""},
  };
  for (const PostCase& c : cases) {
    tarn::testing::ImageRef image;
    tarn::testing::MakeBlankPage(image.get(), tarn::testing::PageKind::kBitonal, 40, 40, 300, 300);
    // Script one character per non-blank character, lines at each break,
    // words at each space; blanks at the ends come from empty lines.
    RecoStarScript script;
    std::wstring text = c.text;
    script.Line();
    bool wordOpen = false;
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // A break is written as a pair in the table, so the second half is skipped here. Each break
      // opens a line, and two at the start leave two empty lines before the first character.
      if (text[i] == L'\r') {
        script.Line();
        wordOpen = false;
        ++i;
      } else if (text[i] == L' ') {
        // A blank only closes the word, and the next character opens a new one. Doubled blanks
        // therefore script the same words as a single blank.
        wordOpen = false;
      } else {
        if (!wordOpen) script.Word();
        wordOpen = true;
        script.Rect(static_cast<char16_t>(text[i]), x, 0, 5, 5, 255);
        // Boxes are 5 wide and 10 apart. The longest case has four characters, so the last one
        // starts at 30 and stays inside the 40 wide zone.
        x += 10;
      }
    }
    // Made anew for each case, so every case has its own folder, script and record.
    EngineRun engine;
    engine.Script(script);
    ZoneRecogProfileRecoStar* profile = ZoneRecogProfileRecoStar::Create(-1);
    profile->SetIPP(L"");
    ZoneRecognizer* recognizer = profile->CreateRecognizer();
    XDocChars* chars = XDocChars::Create();
    std::wstring result;
    double confidence = 0;
    recognizer->Recognize(image.get(), profile, 0, 0, 40, 40, result, confidence, chars, false, nullptr);
    std::wstring texts;
    for (unsigned int i = 0; i < chars->GetCount(); ++i) texts += chars->GetItem(static_cast<int32_t>(i))->GetText();
    // EXPECT lets the loop go on after a mismatch, so the releases below still run and the other
    // cases are still tried.
    EXPECT_EQ(texts, c.expected) << tarn::platform::ToUtf8(c.text);
    chars->Release();
    recognizer->Release();
    profile->Release();
  }
}

}  // namespace

// The OCR voting evaluator's Locate: pairing by boxes, the vote of each
// pair under the three evaluation types, and the report (checked
// well-formed by xmllint).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tarn/LocatorDef.h"
#include "tarn/OCRVotingEvaluator.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/EvaluatorBench.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

using testing::Box;

// One record "Number" voting Ocr1.Number against Ocr2.Number.
class OCRVoting : public ::testing::Test {
 protected:
  // Prepares one record with both thresholds at 0.5 and two inputs that have no results yet; each
  // test adds those through Reading before it calls Locate.
  OCRVoting() {
    bench.AddInput(L"Ocr1", {L"Number"});
    bench.AddInput(L"Ocr2", {L"Number"});
    evaluator = bench.AddEvaluator(L"Vote", OCRVotingEvaluator::Create());
    SetRecord(0.5, 0.5, ET_Standard);
  }

  // Replaces the whole definition, so a test can call it again to change the type between two
  // runs. Every list gets exactly one entry, because Locate gives no alternative when the lengths
  // differ.
  void SetRecord(double min1, double min2, EvaluationType type) {
    evaluator->SetVotingLocators({L"Ocr1.Number"}, {L"Ocr2.Number"}, {L"Number"});
    evaluator->SetMinConfidenceForLocators1({min1});
    evaluator->SetMinConfidenceForLocators2({min2});
    evaluator->SetEvaluationType({type});
  }

  // The input's reading: its characters as given (the box of the sub-field
  // is that of the characters).
  void Reading(const std::wstring& locator, XDocChars* chars) {
    // Takes over the caller's reference to chars, so a test can pass the result of MakeChars
    // directly and must not release it. The release comes last because the text and the box are
    // still read from chars before it.
    XDocFieldAlternative* alternative = bench.AddAlternative(locator, chars->GetText(), 0.9);
    XDocSubField* subField =
        bench.AddSubField(alternative, L"Number", chars->GetText(), 0.9,
                          Box{chars->GetLeft(), chars->GetTop(), chars->GetWidth(), chars->GetHeight(), 0});
    subField->SetChars(chars, false);
    chars->Release();
  }

  // Valid only after Locate, which gives one alternative with a sub-field per record. The count is
  // checked with EXPECT, since ASSERT cannot be used in a function that returns a value.
  XDocSubField* Voted() {
    XDocField* result = bench.Result();
    EXPECT_EQ(result->GetAlternativeCount(), 1u);
    return result->GetAlternative(0)->GetSubField(0);
  }

  testing::EvaluatorBench bench;
  OCRVotingEvaluator* evaluator = nullptr;
};

XDocChar* At(XDocChars* chars, int32_t i) { return chars->GetItem(i); }

TEST_F(OCRVoting, EqualReadingsKeepTheBetterConfidenceOfEachCharacter) {
  XDocChars* first = testing::EvaluatorBench::MakeChars(L"1234", 0.6, Box{100, 50, 10, 20}, 2);
  XDocChars* second = testing::EvaluatorBench::MakeChars(L"1234", 0.7, Box{300, 80, 10, 20}, 2);
  // Makes the first reading the better one for the third character only, so neither input wins
  // throughout: the result takes max(0.6, 0.7) = 0.7 three times and max(0.95, 0.7) = 0.95 once.
  At(first, 2)->SetConf(0.95);
  Reading(L"Ocr1", first);
  Reading(L"Ocr2", second);
  bench.Locate();
  XDocSubField* voted = Voted();
  EXPECT_EQ(voted->GetName(), L"Number");
  EXPECT_EQ(voted->GetIndex(), 0);
  EXPECT_EQ(voted->GetText(), L"1234");
  ASSERT_EQ(voted->GetChars()->GetCount(), 4u);
  const double expected[] = {0.7, 0.7, 0.95, 0.7};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(At(voted->GetChars(), i)->GetConf(), expected[i]);
    EXPECT_FALSE(At(voted->GetChars(), i)->GetIsRejected());
  }
  // The sub-field gets the lowest of its characters' confidences; their mean would be 0.7625.
  EXPECT_EQ(voted->GetConfidence(), 0.7);
  EXPECT_EQ(voted->GetLeft(), 100);  // the first input's box
  EXPECT_EQ(voted->GetTop(), 50);
  EXPECT_EQ(voted->GetPageNr(), 0);
  // The count in the report is that of the compared groups, not of the characters: four here, but
  // one for "1 2" against "12" in the next test.
  EXPECT_NE(voted->GetStringTag().find(L"<Tag Count=\"4\">"), std::wstring::npos) << voted->GetStringTag();
}

TEST_F(OCRVoting, ASpaceOfItsOwnDoesNotMakeTheGroupsDiffer) {
  // "1 2" against "12" with boxes too different to pair: one group each,
  // equal once the space is removed. The digits take the better
  // confidences; the space keeps its own.
  Reading(L"Ocr1", testing::EvaluatorBench::MakeChars(L"1 2", 0.8, Box{0, 0, 10, 20}));
  // A width of 15 against 10 makes these boxes 50 % larger in area, well past the 10 % that
  // IsOverlapped allows.
  Reading(L"Ocr2", testing::EvaluatorBench::MakeChars(L"12", 0.9, Box{0, 0, 15, 20}));
  bench.Locate();
  XDocSubField* voted = Voted();
  // The text with the space is the one kept, although the reading without it has the higher
  // confidence.
  EXPECT_EQ(voted->GetText(), L"1 2");
  const double expected[] = {0.9, 0.8, 0.9};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(At(voted->GetChars(), i)->GetIsRejected());
    EXPECT_EQ(At(voted->GetChars(), i)->GetConf(), expected[i]);
  }
  EXPECT_NE(voted->GetStringTag().find(L"<Tag Count=\"1\">"), std::wstring::npos);
}

TEST_F(OCRVoting, AnUnmatchedCharacterUnderTheThreeTypes) {
  struct Case {
    EvaluationType type;
    bool kept;
    bool rejected;
  };
  // The three known types all keep the 7 and differ in whether they mark it as rejected. The value
  // 5 is none of them, and there the unmatched character is left out, which gives "1".
  for (const Case& c : {Case{ET_Standard, true, false}, Case{ET_RejectDoubtful, true, true},
                        Case{ET_RejectAlternatives, true, true}, Case{static_cast<EvaluationType>(5), false, false}}) {
    // Each case gets a bench of its own in place of the fixture's, so that no readings or results
    // carry over from the case before.
    testing::EvaluatorBench local;
    local.AddInput(L"Ocr1", {L"Number"});
    local.AddInput(L"Ocr2", {L"Number"});
    OCRVotingEvaluator* eval = local.AddEvaluator(L"Vote", OCRVotingEvaluator::Create());
    eval->SetVotingLocators({L"Ocr1.Number"}, {L"Ocr2.Number"}, {L"Number"});
    eval->SetMinConfidenceForLocators1({0.9});
    eval->SetMinConfidenceForLocators2({0.9});
    eval->SetEvaluationType({c.type});
    // "17" against "1": the 7 has no partner; both readings are below their thresholds.
    XDocChars* first = testing::EvaluatorBench::MakeChars(L"17", 0.5, Box{0, 0, 10, 20}, 5);
    XDocChars* second = testing::EvaluatorBench::MakeChars(L"1", 0.5, Box{0, 0, 10, 20});
    for (auto [name, chars] : {std::pair{L"Ocr1", first}, std::pair{L"Ocr2", second}}) {
      XDocSubField* s = local.AddSubField(local.AddAlternative(name, L"", 0.9), L"Number", chars->GetText(), 0.9,
                                          Box{0, 0, 30, 20, 0});
      s->SetChars(chars, false);
      chars->Release();
    }
    local.Locate();
    XDocSubField* voted = local.Result()->GetAlternative(0)->GetSubField(0);
    ASSERT_EQ(voted->GetText(), c.kept ? L"17" : L"1") << c.type;
    // With the unknown type the result has a single character, so index 1 may be read only when
    // the 7 was kept.
    XDocChar* seven = c.kept ? At(voted->GetChars(), 1) : nullptr;
    if (seven != nullptr) {
      EXPECT_EQ(seven->GetIsRejected(), c.rejected);
      // Rejecting a character also sets its confidence to 0; one that is not rejected keeps the
      // 0.5 of its reading.
      EXPECT_EQ(seven->GetConf(), c.rejected ? 0.0 : 0.5);
    }
  }
}

TEST_F(OCRVoting, ASingleDisagreementIsSettledByRecognitionAlternatives) {
  // "8" against "B": the second reading's alternatives hold an "8".
  XDocChars* first = testing::EvaluatorBench::MakeChars(L"8", 0.9, Box{0, 0, 10, 20});
  // Both readings have confidence 0.9, so confidence alone cannot decide between them.
  XDocChars* second = testing::EvaluatorBench::MakeChars(L"B", 0.9, Box{0, 0, 10, 20});
  XDocChar* alternative = XDocChar::Create();
  alternative->SetText(L"8");
  alternative->SetConf(0.6);
  At(second, 0)->AppendAlternative(alternative);
  // The character holds the alternative from here on, so the test gives up its own reference.
  alternative->Release();
  Reading(L"Ocr1", first);
  Reading(L"Ocr2", second);
  bench.Locate();
  EXPECT_EQ(Voted()->GetText(), L"8");
  EXPECT_FALSE(At(Voted()->GetChars(), 0)->GetIsRejected());

  // The inputs stay as they are and only the type changes: the same agreement through an
  // alternative now leaves the character rejected.
  SetRecord(0.5, 0.5, ET_RejectAlternatives);
  // Voted expects exactly one alternative, so the result of the first run has to go before the
  // second.
  bench.Result()->Clear();
  bench.Locate();
  EXPECT_TRUE(At(Voted()->GetChars(), 0)->GetIsRejected());
}

TEST_F(OCRVoting, RecordsWithoutUsableInputsStayEmpty) {
  // Each record fails in another way: an entry without a dot, one with nothing before the dot, and
  // a second input whose sub-field None does not exist. The entry ".Number" passes
  // ValidateDefinition but still yields nothing here.
  evaluator->SetVotingLocators({L"Ocr1", L".Number", L"Ocr1.Number"}, {L"Ocr2.Number", L"Ocr2.Number", L"Ocr2.None"},
                               {L"NoDot", L"DotFirst", L"Missing"});
  evaluator->SetMinConfidenceForLocators1({0.5, 0.5, 0.5});
  evaluator->SetMinConfidenceForLocators2({0.5, 0.5, 0.5});
  evaluator->SetEvaluationType({ET_Standard, ET_Standard, ET_Standard});
  // Both inputs read "1" with high confidence, so a record that did find its inputs would show "1"
  // and not an empty text.
  Reading(L"Ocr1", testing::EvaluatorBench::MakeChars(L"1", 0.9, Box{0, 0, 10, 20}));
  Reading(L"Ocr2", testing::EvaluatorBench::MakeChars(L"1", 0.9, Box{0, 0, 10, 20}));
  bench.Locate();
  XDocFieldAlternative* row = bench.Result()->GetAlternative(0);
  ASSERT_EQ(row->GetSubFieldCount(), 3u);
  for (unsigned int i = 0; i < 3; ++i) {
    // A record without a result still gets its sub-field, so the sub-field index stays equal to
    // the record index.
    EXPECT_EQ(row->GetSubField(i)->GetIndex(), static_cast<int32_t>(i));
    EXPECT_EQ(row->GetSubField(i)->GetText(), L"");
    EXPECT_EQ(row->GetSubField(i)->GetChars()->GetCount(), 0u);
  }
  EXPECT_EQ(row->GetSubField(2)->GetName(), L"Missing");
}

TEST_F(OCRVoting, NoRecordsGiveOneEmptyAlternativeAndUnequalListsNone) {
  // Lists of length 0 are still equal in length, so Locate runs normally and adds an alternative
  // without sub-fields.
  evaluator->SetVotingLocators({}, {}, {});
  evaluator->SetMinConfidenceForLocators1({});
  evaluator->SetMinConfidenceForLocators2({});
  evaluator->SetEvaluationType({});
  bench.Locate();
  ASSERT_EQ(bench.Result()->GetAlternativeCount(), 1u);
  EXPECT_EQ(bench.Result()->GetAlternative(0)->GetSubFieldCount(), 0u);

  bench.Result()->Clear();
  SetRecord(0.5, 0.5, ET_Standard);
  // Now one list is empty while the others have one entry, and Locate leaves the result without
  // any alternative.
  evaluator->SetMinConfidenceForLocators2({});
  bench.Locate();
  EXPECT_EQ(bench.Result()->GetAlternativeCount(), 0u);
}

TEST(OCRVotingOverlap, TheTenPerCentAreaRule) {
  struct Case {
    XDocRECT r1, r2;
    bool overlapped;
  };
  // Width and height are right - left and bottom - top, so equal edges give no area. Both limits
  // are exclusive and measured against the first box: an overlap of 9 * 20 = 180 out of 200 is
  // exactly 90 % and fails, 95 % passes; a second box of 220 against 200 is exactly 10 % larger
  // and fails, 2180 against 2000 passes.
  const Case cases[] = {
      {{0, 0, 10, 20}, {0, 0, 10, 20}, true},
      {{0, 0, 10, 20}, {1, 0, 11, 20}, false},    // overlap 90 % of the first box
      {{0, 0, 100, 20}, {5, 0, 105, 20}, true},   // overlap 95 %
      {{0, 0, 10, 20}, {0, 0, 11, 20}, false},    // second box 10 % larger
      {{0, 0, 100, 20}, {0, 0, 109, 20}, true},   // 9 % larger
      {{0, 0, 10, 20}, {20, 0, 30, 20}, false},   // apart
      {{5, 0, 5, 20}, {0, 0, 10, 20}, false},     // one pixel wide: no area
      {{0, 7, 10, 7}, {0, 0, 10, 20}, false},     // one pixel high
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OCRVotingEvaluator::IsOverlapped(c.r1, c.r2), c.overlapped)
        << c.r1.left << "," << c.r1.top << "," << c.r1.right << "," << c.r1.bottom << " / " << c.r2.left << ","
        << c.r2.right;
  }
}

TEST_F(OCRVoting, TheReportIsWellFormedXml) {
  // The readings hold <, & and a quotation mark, which XML needs escaped, and differ in length and
  // confidence, so the report has to describe a disagreement as well.
  XDocChars* first = testing::EvaluatorBench::MakeChars(L"A<&\"7", 0.4, Box{0, 0, 10, 20}, 3);
  XDocChars* second = testing::EvaluatorBench::MakeChars(L"A<9", 0.9, Box{0, 0, 10, 20}, 3);
  Reading(L"Ocr1", first);
  Reading(L"Ocr2", second);
  bench.Locate();
  const std::wstring report = Voted()->GetStringTag();
  // Searching backwards from position 0 can match only at the start, so this tests that the report
  // begins with the Tag element.
  ASSERT_EQ(report.rfind(L"<Tag Count=", 0), 0u) << report;
#ifdef TARN_XMLLINT
  tarn::testing::TempFolder folder;
  const std::string file = folder.File("report.xml").string();
  {
    // The inner scope closes the stream, so the file is completely written before xmllint opens
    // it.
    std::ofstream out(file, std::ios::binary);
    // The report starts with its root element and has no XML declaration, and a parser then
    // assumes UTF-8.
    out << tarn::platform::ToUtf8(report);
  }
  const std::string command = std::string(TARN_XMLLINT) + " --noout '" + file + "'";
  // xmllint ends with 0 only if the file parses; --noout keeps it from printing the document.
  EXPECT_EQ(std::system(command.c_str()), 0) << report;
#else
  // Without the tool the test counts as skipped and not as passed, though the check of the
  // beginning has already run.
  GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
#endif
}

}  // namespace
}  // namespace Tarn

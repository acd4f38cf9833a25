// The invoice evaluator's Locate: candidate lists, agreement of inputs,
// position merge, rescaling, formatting, state logs and the result layout.
#include <gtest/gtest.h>

#include "tarn/InvoiceEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/TextFormatter.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocSubField.h"
#include "tarn/testing/EvaluatorBench.h"

namespace Tarn {
namespace {

using testing::Box;

// Inputs Ocr1 and Ocr2 (with sub-field "Total") before the evaluator.
class InvoiceEvaluatorLocate : public ::testing::Test {
 protected:
  // The order matters: inputs have to stand before the evaluator that uses them, as validation
  // demands.
  InvoiceEvaluatorLocate() {
    bench.AddInput(L"Ocr1", {L"Total"});
    bench.AddInput(L"Ocr2", {L"Total"});
    evaluator = bench.AddEvaluator(L"Eval", InvoiceEvaluator::Create());
  }

  // A sub-field with the entries; `checks` lists, per step, the checked slots.
  InvEvalSubField* AddSubField(const std::wstring& name, std::initializer_list<std::wstring> entries,
                               std::initializer_list<std::initializer_list<int32_t>> checks, double threshold = 0.0) {
    // The returned pointer is borrowed. The creator's reference is released at the end, and the
    // evaluator's keeps the object alive for the test.
    InvEvalSubField* subField = InvEvalSubField::Create();
    subField->SetName(name);
    int32_t slot = 0;
    for (const std::wstring& entry : entries) subField->SetInputLocatorName(slot++, entry);
    // A new sub-field comes with one default step. It has to go, or it would run ahead of the
    // steps listed in `checks`.
    subField->RemoveEvalStep(0);
    for (const auto& checked : checks) {
      InvEvalEvalStep* step = InvEvalEvalStep::Create();
      // Replaces the default threshold of about 0.6 in all three slots, so that with the usual 0.0
      // no candidate is lost by its confidence.
      for (int32_t i = 0; i < 3; ++i) step->GetEvalStepLoc(i)->SetInputThreshold(threshold);
      for (int32_t i : checked) step->GetEvalStepLoc(i)->SetCheck(true);
      subField->AppendEvalStep(step);
      step->Release();
    }
    evaluator->AppendSubField(subField);
    subField->Release();
    return subField;
  }

  // Reads one sub-field down all result rows, in ranking order. Placeholders that only fill up a
  // shorter column are left out, so the size is the number of real candidates.
  std::vector<std::pair<std::wstring, double>> Column(size_t q) {
    std::vector<std::pair<std::wstring, double>> column;
    XDocField* result = bench.Result();
    for (unsigned int a = 0; a < result->GetAlternativeCount(); ++a) {
      XDocSubField* s = result->GetAlternative(a)->GetSubField(static_cast<unsigned int>(q));
      if (!s->GetIsPlaceholder()) column.emplace_back(s->GetText(), s->GetConfidence());
    }
    return column;
  }

  // Returns the log texts in the order they were written, which the tests compare as a whole.
  std::vector<std::wstring> Logs(XDocSubField* s) {
    std::vector<std::wstring> logs;
    for (unsigned int i = 0; i < s->GetStateLogs()->GetCount(); ++i)
      logs.push_back(s->GetStateLogs()->GetItem(static_cast<int32_t>(i))->GetInfoText());
    return logs;
  }

  using Column_t = std::vector<std::pair<std::wstring, double>>;
  // The test framework builds the fixture anew for each test, so no locators or results carry
  // over.
  testing::EvaluatorBench bench;
  // Borrowed from the bench; the tests never release it.
  InvoiceEvaluator* evaluator = nullptr;
};

TEST_F(InvoiceEvaluatorLocate, OneInputGivesItsAdmittedAlternativesRanked) {
  AddSubField(L"Total", {L"Ocr1"}, {{0}}, 0.5);
  bench.AddAlternative(L"Ocr1", L"10", 0.6, Box{1, 1, 5, 5, 0});
  bench.AddAlternative(L"Ocr1", L"20", 0.4, Box{1, 9, 5, 5, 0});  // below the threshold
  bench.AddAlternative(L"Ocr1", L"30", 0.8, Box{1, 20, 5, 5, 0});
  bench.Locate();
  // 0.4 fails the threshold of 0.5, and the other two are turned round because the higher
  // confidence comes first.
  EXPECT_EQ(Column(0), (Column_t{{L"30", 0.8}, {L"10", 0.6}}));
  XDocSubField* best = bench.Result()->GetAlternative(0)->GetSubField(0);
  EXPECT_EQ(best->GetName(), L"Total");
  EXPECT_EQ(best->GetStringTag(), L"Ocr1");
  // The long tag holds the number of inputs that found the text at this place, here the single
  // one.
  EXPECT_EQ(best->GetLongTag(), 1);
  EXPECT_EQ(best->GetTop(), 20);
  EXPECT_EQ(bench.Result()->GetFieldType(), 2);

  // Overwriting scales the whole column so that its best candidate gets the output confidence. The
  // factor is 0.4 / 0.8 = 0.5, which takes 0.6 to 0.3 and keeps the ranking.
  evaluator->GetSubFieldByIndex(0)->GetEvalStep(0)->SetOverwriteOutputConf(true);
  evaluator->GetSubFieldByIndex(0)->GetEvalStep(0)->SetOutputConf(0.4);
  // Removes the first run's rows, so that the size checked below comes from the second run alone.
  bench.Result()->Clear();
  bench.Locate();
  ASSERT_EQ(Column(0).size(), 2u);
  EXPECT_EQ(Column(0)[0].second, 0.4);
  EXPECT_DOUBLE_EQ(Column(0)[1].second, 0.3);
}

// A text must be found by both inputs to be kept. Its confidence is then multiplied by the share
// of inputs that found it at the same place.
TEST_F(InvoiceEvaluatorLocate, AgreementCountsEqualPlacesAndHalvesOthers) {
  struct Case {
    Box second;
    Column_t expected;
    int32_t longTag;
  };
  // In the same box both inputs count, so 0.9 * 2 / 2 stays 0.9 and one row remains. In different
  // boxes each reading stands alone: 0.9 / 2 = 0.45 and 0.7 / 2 = 0.35.
  const Case cases[] = {
      {Box{10, 10, 40, 12, 0}, {{L"123", 0.9}}, 2},
      {Box{10, 60, 40, 12, 0}, {{L"123", 0.45}, {L"123", 0.35}}, 1},
  };
  for (const Case& c : cases) {
    // A local bench is used instead of the fixture's, so the second case does not see the
    // candidates of the first.
    testing::EvaluatorBench local;
    local.AddInput(L"Ocr1");
    local.AddInput(L"Ocr2");
    InvoiceEvaluator* eval = local.AddEvaluator(L"Eval", InvoiceEvaluator::Create());
    InvEvalSubField* subField = InvEvalSubField::Create();
    subField->SetName(L"Total");
    subField->SetInputLocatorName(0, L"Ocr1");
    subField->SetInputLocatorName(1, L"Ocr2");
    // The default step keeps its threshold of about 0.6, which all confidences used here pass. The
    // high 0.95 of "999" does not help it, because agreement is required first.
    subField->GetEvalStep(0)->GetEvalStepLoc(0)->SetCheck(true);
    subField->GetEvalStep(0)->GetEvalStepLoc(1)->SetCheck(true);
    eval->AppendSubField(subField);
    subField->Release();
    local.AddAlternative(L"Ocr1", L"123", 0.9, Box{10, 10, 40, 12, 0});
    local.AddAlternative(L"Ocr1", L"999", 0.95, Box{10, 90, 40, 12, 0});  // Ocr2 did not read it
    local.AddAlternative(L"Ocr2", L"123", 0.7, c.second);
    local.Locate();
    XDocField* result = local.Result();
    ASSERT_EQ(result->GetAlternativeCount(), c.expected.size());
    for (size_t a = 0; a < c.expected.size(); ++a) {
      XDocSubField* s = result->GetAlternative(static_cast<unsigned int>(a))->GetSubField(0);
      EXPECT_EQ(s->GetText(), c.expected[a].first);
      EXPECT_DOUBLE_EQ(s->GetConfidence(), c.expected[a].second);
      EXPECT_EQ(s->GetLongTag(), c.longTag);
    }
  }
}

TEST_F(InvoiceEvaluatorLocate, NoAgreementFallsThroughToTheNextStepWithItsLogs) {
  bench.EvaluatorDef()->SetStateLogging(true);
  // The first step compares both inputs and the second takes Ocr2 alone. "100" and "101" share the
  // same box but not the same text, so the first step yields nothing and the second is tried.
  AddSubField(L"Total", {L"Ocr1", L"Ocr2"}, {{0, 1}, {1}});
  bench.AddAlternative(L"Ocr1", L"100", 0.8, Box{5, 5, 20, 10, 0});
  bench.AddAlternative(L"Ocr2", L"101", 0.7, Box{5, 5, 20, 10, 0});
  bench.Locate();
  ASSERT_EQ(Column(0), (Column_t{{L"101", 0.7}}));
  // Only the step that produced the result leaves a log, and steps are numbered from 1 in the
  // text.
  EXPECT_EQ(Logs(bench.Result()->GetAlternative(0)->GetSubField(0)),
            std::vector<std::wstring>{
                L"Evaluation Step 2: Alternative over threshold. Used the result returned by locator \"Ocr2\"."});
}

// Follows one candidate through both changes of its confidence, each of which adds a log entry
// after the one naming the step.
TEST_F(InvoiceEvaluatorLocate, StateLogsExplainAgreementAndRescaling) {
  bench.EvaluatorDef()->SetStateLogging(true);
  AddSubField(L"Total", {L"Ocr1", L"Ocr2"}, {{0, 1}});
  InvEvalEvalStep* step = evaluator->GetSubFieldByIndex(0)->GetEvalStep(0);
  step->SetOverwriteOutputConf(true);
  step->SetOutputConf(0.5);
  bench.AddAlternative(L"Ocr1", L"7", 0.8, Box{5, 5, 20, 10, 0});
  // Same text but further down the page, so the inputs agree on the text and not on the place.
  // That halves 0.8 to 0.4 and 0.6 to 0.3.
  bench.AddAlternative(L"Ocr2", L"7", 0.6, Box{5, 50, 20, 10, 0});
  bench.Locate();
  ASSERT_EQ(bench.Result()->GetAlternativeCount(), 2u);
  // The order of the entries is the order of the work: agreement, reduction by position, then
  // rescaling to the output confidence.
  EXPECT_EQ(Logs(bench.Result()->GetAlternative(0)->GetSubField(0)),
            (std::vector<std::wstring>{
                L"Evaluation Step 1: Identical results have been returned by 2 locators. Used the result returned by "
                L"locator \"Ocr1\".",
                L"Confidence has been reduced from 80.00% to 40.00%. The result is based on the number of "
                L"alternatives with the same text found at the same position.",
                L"Confidence has been changed from 40.00% to 50.00%."}));
  // The second row shares the factor of the best one, 0.5 / 0.4, so its 0.3 becomes 0.375.
  EXPECT_DOUBLE_EQ(bench.Result()->GetAlternative(1)->GetSubField(0)->GetConfidence(), 0.5 * 0.3 / 0.4);
}

// The longest column sets the number of rows. A has three candidates, B none and C one, so B is a
// placeholder in all three rows and C in the last two.
TEST_F(InvoiceEvaluatorLocate, SubFieldsLieSideBySideWithPlaceholders) {
  AddSubField(L"A", {L"Ocr1"}, {{0}});
  AddSubField(L"B", {L"Ocr2"}, {{0}}, 0.5);  // Ocr2 itself has nothing over 0.5
  AddSubField(L"C", {L"Ocr2.Total"}, {{0}});
  for (int i = 0; i < 3; ++i) bench.AddAlternative(L"Ocr1", std::to_wstring(i), 0.9 - 0.1 * i);
  // This alternative mainly carries the sub-field. Its own confidence of 0.0 keeps it out of B,
  // while C reads the sub-field with 0.7.
  XDocFieldAlternative* alt = bench.AddAlternative(L"Ocr2", L"", 0.0);
  bench.AddSubField(alt, L"Total", L"42", 0.7, Box{3, 4, 5, 6, 0});
  bench.Locate();
  XDocField* result = bench.Result();
  ASSERT_EQ(result->GetAlternativeCount(), 3u);
  for (unsigned int a = 0; a < 3; ++a) {
    XDocFieldAlternative* row = result->GetAlternative(a);
    ASSERT_EQ(row->GetSubFieldCount(), 3u);
    EXPECT_EQ(row->GetSubField(0)->GetName(), L"A");
    EXPECT_FALSE(row->GetSubField(0)->GetIsPlaceholder());
    EXPECT_EQ(row->GetSubField(1)->GetName(), L"B");
    EXPECT_TRUE(row->GetSubField(1)->GetIsPlaceholder());
    EXPECT_EQ(row->GetSubField(2)->GetName(), L"C");
    EXPECT_EQ(row->GetSubField(2)->GetIsPlaceholder(), a > 0);
  }
  XDocSubField* fromSub = result->GetAlternative(0)->GetSubField(2);
  EXPECT_EQ(fromSub->GetText(), L"42");
  // The tag keeps the full entry with its sub-field part, not just the locator's name.
  EXPECT_EQ(fromSub->GetStringTag(), L"Ocr2.Total");
  EXPECT_EQ(fromSub->GetLeft(), 3);
}

TEST_F(InvoiceEvaluatorLocate, NothingFoundLeavesAClearedGroupField) {
  AddSubField(L"A", {L"Ocr1"}, {{0}}, 0.5);
  bench.AddAlternative(L"Ocr1", L"1", 0.2);
  // Left in the field before the run, to show that Locate clears old content even when it has
  // nothing to put in its place.
  XDocSubField* stale = XDocSubField::Create();
  bench.Result()->AddSubField(stale);
  // Drops the creator's reference after the field has been given the sub-field.
  stale->Release();
  bench.Locate();
  EXPECT_EQ(bench.Result()->GetAlternativeCount(), 0u);
  EXPECT_EQ(bench.Result()->GetSubFieldCount(), 0u);
  EXPECT_EQ(bench.Result()->GetFieldType(), 2);
}

// A candidate without coordinates joins one with the same text that has them, so a single row
// remains. It does not count as found at the same place, hence the division by two.
TEST_F(InvoiceEvaluatorLocate, CandidatesWithoutCoordinatesMergeIntoPlacedOnes) {
  // Swaps the confidences, so the placed candidate is once the stronger and once the weaker of the
  // two.
  for (bool placedFirst : {true, false}) {
    testing::EvaluatorBench local;
    local.AddInput(L"Ocr1");
    local.AddInput(L"Ocr2");
    InvoiceEvaluator* eval = local.AddEvaluator(L"Eval", InvoiceEvaluator::Create());
    InvEvalSubField* subField = InvEvalSubField::Create();
    subField->SetName(L"T");
    subField->SetInputLocatorName(0, L"Ocr1");
    subField->SetInputLocatorName(1, L"Ocr2");
    subField->GetEvalStep(0)->GetEvalStepLoc(0)->SetCheck(true);
    subField->GetEvalStep(0)->GetEvalStepLoc(1)->SetCheck(true);
    eval->AppendSubField(subField);
    subField->Release();
    local.AddAlternative(L"Ocr1", L"5", placedFirst ? 0.9 : 0.7, Box{1, 1, 4, 4, 0});
    local.AddAlternative(L"Ocr2", L"5", placedFirst ? 0.7 : 0.9);  // no coordinates
    local.Locate();
    ASSERT_EQ(local.Result()->GetAlternativeCount(), 1u) << placedFirst;
    XDocSubField* s = local.Result()->GetAlternative(0)->GetSubField(0);
    EXPECT_EQ(s->GetPageNr(), 0);
    // The placed candidate survives with its own confidence even when it is the weaker: 0.9 / 2 =
    // 0.45 in the first round, 0.7 / 2 = 0.35 in the second.
    EXPECT_DOUBLE_EQ(s->GetConfidence(), (placedFirst ? 0.9 : 0.7) / 2);
  }
}

TEST_F(InvoiceEvaluatorLocate, SourceFilterAdmitsTheChosenKinds) {
  AddSubField(L"A", {L"Ocr1"}, {{0}});
  // The rules-based bit is left out, so source 0 is dropped. Source 3, the database, is dropped as
  // well, while source 4 passes beside the two chosen kinds.
  evaluator->GetSubFieldByIndex(0)->GetEvalStep(0)->GetEvalStepLoc(0)->SetInputLocAlg(IELA_Specific | IELA_Generic);
  const wchar_t* texts[] = {L"rules", L"specific", L"generic", L"database", L"other"};
  // The confidence falls by 0.1 per source, which gives each text its own value and fixes the
  // expected order.
  for (int32_t source = 0; source < 5; ++source) bench.AddAlternative(L"Ocr1", texts[source], 0.9 - 0.1 * source, Box{}, source);
  bench.Locate();
  EXPECT_EQ(Column(0), (Column_t{{L"specific", 0.8}, {L"generic", 0.7}, {L"other", 0.5}}));
}

TEST_F(InvoiceEvaluatorLocate, FormatterRewritesTextsAndDropsRefusedOnes) {
  TextFormatter* digits = new TextFormatter();
  // The sub-field refers to the formatter by this name, so both must be spelled alike.
  digits->SetName(L"Digits");
  // Spaces are removed before the allowed characters are checked; otherwise "1 234" would be
  // refused for its space.
  digits->SetRemoveChars(L" ");
  digits->SetAllowedChars(L"0123456789");
  ASSERT_TRUE(bench.project()->AddFormatter(digits));
  InvEvalSubField* subField = AddSubField(L"A", {L"Ocr1"}, {{0}}, 0.5);
  subField->SetFormatterName(L"Digits");
  bench.AddAlternative(L"Ocr1", L"1 234", 0.9);
  bench.AddAlternative(L"Ocr1", L"12a", 0.8);
  bench.AddAlternative(L"Ocr1", L"5 6", 0.4);  // under the threshold before formatting
  bench.Locate();
  // "12a" is refused for its letter. "5 6" would format well, but the threshold has already
  // dropped it.
  EXPECT_EQ(Column(0), (Column_t{{L"1234", 0.9}}));
}

TEST_F(InvoiceEvaluatorLocate, WrongFieldForTheEvaluatorPassesTheHostError) {
  AddSubField(L"A", {L"Ocr1"}, {{0}});
  // Belongs to no project or document, so the evaluator finds no field for it. The exception must
  // reach the caller, and the test deletes the definition itself.
  LocatorDef* other = LocatorDef::Create(L"NotInTheDocument");
  EXPECT_THROW(evaluator->Locate(bench.document(), other), BaseException);
  delete other;
}

}  // namespace
}  // namespace Tarn

namespace Tarn {
namespace {

TEST(InvoiceEvaluatorStateLogs, LongTextsAreCutAt511Characters) {
  // Longer than the limit by itself, so the log text is cut inside the name, whatever follows it
  // in the message.
  const std::wstring name(600, L'L');
  testing::EvaluatorBench bench;
  bench.AddInput(name);
  InvoiceEvaluator* evaluator = bench.AddEvaluator(L"Eval", InvoiceEvaluator::Create());
  bench.EvaluatorDef()->SetStateLogging(true);
  InvEvalSubField* subField = InvEvalSubField::Create();
  subField->SetName(L"T");
  subField->SetInputLocatorName(0, name);
  // The default step is enough: 0.9 passes its threshold. With a single input and no overwriting,
  // neither a reduction nor a rescaling is logged, which leaves exactly one entry.
  subField->GetEvalStep(0)->GetEvalStepLoc(0)->SetCheck(true);
  evaluator->AppendSubField(subField);
  subField->Release();
  bench.AddAlternative(name, L"1", 0.9);
  bench.Locate();
  XDocSubField* result = bench.Result()->GetAlternative(0)->GetSubField(0);
  ASSERT_EQ(result->GetStateLogs()->GetCount(), 1u);
  const std::wstring text = result->GetStateLogs()->GetItem(0)->GetInfoText();
  EXPECT_EQ(text.size(), 511u);
  // Searching backwards from position 0 can match only at the start, so this checks that the cut
  // removes the end of the text and leaves the beginning intact.
  EXPECT_EQ(text.rfind(L"Evaluation Step 1: Alternative over threshold. Used the result returned by locator \"LLL", 0), 0u);
}

}  // namespace
}  // namespace Tarn

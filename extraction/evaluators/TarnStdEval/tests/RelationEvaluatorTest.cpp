// The relation evaluator: anchor and candidates, the side, distance and
// line tests, confidence types, commands, input queries and its stream.
#include <gtest/gtest.h>

#include <sstream>

#include "StreamBytes.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"
#include "tarn/RelationEvaluator.h"
#include "tarn/StandardEvaluator.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/testing/EvaluatorBench.h"

namespace Tarn {
namespace {

using testing::Box;
using testing::StreamBytes;
using testing::StreamReader;

// Pages 3000 pixels high at 300 dpi; the anchor at 100..200 x 1000..1050.
class RelationEvaluatorTest : public ::testing::Test {
 protected:
  // The label gives the anchor a right edge of 200 and a bottom edge of 1050, which the boxes in
  // the tests are measured against. Box takes left, top, width, height and page.
  RelationEvaluatorTest() : bench(2, 2480, 3000, 300) {
    bench.AddInput(L"Label", {L"Key"});
    bench.AddInput(L"Value", {L"Amount"});
    evaluator = bench.AddEvaluator(L"Rel", RelationEvaluator::Create());
    evaluator->SetLocator1(L"Label");
    evaluator->SetLocator2(L"Value");
    bench.AddAlternative(L"Label", L"Total:", 0.9, Box{100, 1000, 100, 50, 0});
  }
  // Keeps the order of the result field, so a comparison checks the ranking as well as which
  // candidates were let through.
  std::vector<std::wstring> Texts() {
    std::vector<std::wstring> texts;
    for (unsigned int a = 0; a < bench.Result()->GetAlternativeCount(); ++a)
      texts.push_back(bench.Result()->GetAlternative(a)->GetText());
    return texts;
  }
  testing::EvaluatorBench bench;
  RelationEvaluator* evaluator = nullptr;
};

// No relation is set, so this also pins down the default. A candidate's left edge must reach the
// anchor's right edge, 100 + 100 = 200: 200 passes and 199 fails, although its confidence is
// higher. The other two fail for lying on another page and for having no width.
TEST_F(RelationEvaluatorTest, RightOfTheAnchorOnItsPage) {
  // Room for more results than candidates, so a missing one was rejected and not cut off by the
  // limit.
  evaluator->SetNumberOfReturns(5);
  bench.AddAlternative(L"Value", L"at 200", 0.5, Box{200, 1000, 50, 50, 0});
  bench.AddAlternative(L"Value", L"at 199", 0.9, Box{199, 1000, 50, 50, 0});
  bench.AddAlternative(L"Value", L"page 1", 0.9, Box{300, 1000, 50, 50, 1});
  bench.AddAlternative(L"Value", L"no box", 0.9, Box{300, 1000, 0, 50, 0});
  bench.Locate();
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"at 200"});
  // The output carries the candidate's own box, page and confidence; 0.5 is unchanged because the
  // default confidence type does not scale it.
  XDocFieldAlternative* out = bench.Result()->GetAlternative(0);
  EXPECT_EQ(out->GetLeft(), 200);
  EXPECT_EQ(out->GetPageNr(), 0);
  EXPECT_EQ(out->GetConfidence(), 0.5);
  EXPECT_EQ(bench.Result()->GetFieldType(), 1);
}

TEST_F(RelationEvaluatorTest, ConfidenceTypesUseTheDistanceFactor) {
  struct Case {
    eConfidenceType type;
    double expected;
  };
  for (const Case& c : {Case{CT_Keep, 0.5}, Case{CT_DistanceFactor, 0.9}, Case{CT_ScaledByDistance, 0.45}}) {
    evaluator->SetConfidenceType(c.type);
    evaluator->SetRelation(REL_Below);
    // The bench is shared by the three passes, so the candidates are emptied here and the results
    // at the end; the expected count of 1 then speaks for the current pass alone.
    bench.Field(L"Value")->Clear();
    // Top 1350: 300 pixels below the anchor's bottom edge, columns overlapping.
    bench.AddAlternative(L"Value", L"v", 0.5, Box{120, 1350, 60, 20, 0});
    bench.Locate();
    ASSERT_EQ(bench.Result()->GetAlternativeCount(), 1u);
    EXPECT_DOUBLE_EQ(bench.Result()->GetAlternative(0)->GetConfidence(), c.expected);
    bench.Result()->Clear();
  }
}

// At 300 dpi the limit of 2 mm is 2 * 300 / 25.4 = 23.6 pixels. With the anchor's right edge at
// 200, left edges of 224 and 223 leave gaps of 24 and 23 pixels, one on each side of the limit.
TEST_F(RelationEvaluatorTest, DistanceLimitInMillimetres) {
  // The distance has no effect without this switch: the candidate 300 pixels away in the
  // confidence test passes because the switch is off by default.
  evaluator->SetUseDistance(true);
  evaluator->SetDistance(2.0);
  evaluator->SetNumberOfReturns(3);
  // Bottom edges on the anchor's top edge: the vertical gap is 0.
  bench.AddAlternative(L"Value", L"24 px", 0.9, Box{224, 950, 50, 50, 0});  // 2.032 mm
  bench.AddAlternative(L"Value", L"23 px", 0.8, Box{223, 950, 50, 50, 0});  // 1.947 mm
  bench.Locate();
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"23 px"});
}

// The anchor's line spans 1000 to 1050. The first candidate ends at 950 and fails the line test,
// the second lies right of the anchor and fails the relation, and the third spans 1010 to 1030 and
// passes. A second result is allowed, so a rejected candidate used as filler would show up despite
// its higher confidence.
TEST_F(RelationEvaluatorTest, SameLineAndRejectedCandidatesAreNeverOutput) {
  evaluator->SetRelation(REL_LeftOf);
  evaluator->SetSameLine(true);
  evaluator->SetNumberOfReturns(2);
  bench.AddAlternative(L"Value", L"above the line", 0.9, Box{10, 900, 50, 50, 0});
  bench.AddAlternative(L"Value", L"right", 0.8, Box{300, 1000, 50, 50, 0});
  bench.AddAlternative(L"Value", L"on the line", 0.4, Box{10, 1010, 50, 20, 0});
  bench.Locate();
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"on the line"});
}

// The alternatives themselves have no text, no box and confidence 0, so the expected output can
// come only from the sub-fields named after the dot.
TEST_F(RelationEvaluatorTest, SubFieldInputsAndDistanceValues) {
  evaluator->SetLocator1(L"Label.Key");
  evaluator->SetLocator2(L"Value.Amount");
  bench.Field(L"Label")->Clear();
  XDocFieldAlternative* label = bench.AddAlternative(L"Label", L"", 0.0);
  bench.AddSubField(label, L"Key", L"Sum", 0.9, Box{100, 1000, 100, 50, 0});
  XDocFieldAlternative* value = bench.AddAlternative(L"Value", L"", 0.0);
  bench.AddSubField(value, L"Amount", L"12.00", 0.7, Box{260, 1000, 80, 50, 0});
  bench.Locate();
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"12.00"});

  XDocFieldAlternative* a = XDocFieldAlternative::Create();
  XDocFieldAlternative* b = XDocFieldAlternative::Create();
  struct Case {
    Box first, second;
    double expected;
  };
  // The distance is the straight line between the nearest edges, with a gap of 0 on an axis where
  // the boxes overlap. In the first case the second box ends at 30 and the first starts at 100,
  // hence 70; in the second, gaps of 30 and 40 give 50. An unusable box yields -1, which no real
  // distance can be. The last gap is 1999999990, whose square does not fit in 32 bits.
  const Case cases[] = {
      {Box{0, 100, 50, 50}, Box{10, 10, 20, 20}, 70.0},         // above, columns overlap: h = 0
      {Box{0, 0, 10, 10}, Box{40, 50, 10, 10}, 50.0},           // v = 40, h = 30
      {Box{0, 0, 10, 10}, Box{0, 0, 0, 10}, -1.0},              // no width
      {Box{-1, 0, 10, 10}, Box{0, 0, 10, 10}, -1.0},            // negative left
      {Box{0, 0, 10, 10}, Box{2000000000, 0, 10, 10}, 2e9 - 10},  // far apart, no overflow
  };
  for (const Case& c : cases) {
    for (auto [alt, box] : {std::pair{a, c.first}, std::pair{b, c.second}}) {
      alt->SetLeft(box.left);
      alt->SetTop(box.top);
      alt->SetWidth(box.width);
      alt->SetHeight(box.height);
    }
    EXPECT_DOUBLE_EQ(RelationEvaluator::CalcDistanceValue(a, b), c.expected);
  }
  a->Release();
  b->Release();
}

// An entry follows a command when it equals the locator's name or has a sub-field name after the
// dot. "AB" merely shares the first letter and stays. "A." has nothing after its dot: a rename
// leaves it alone, yet a deletion clears it.
TEST_F(RelationEvaluatorTest, CommandsFollowPlainAndSubFieldEntries) {
  struct Case {
    std::wstring entry;
    std::wstring renamed;
    std::wstring deleted;
  };
  const Case cases[] = {
      {L"A", L"B", L""}, {L"A.Total", L"B.Total", L""}, {L"AB", L"AB", L"AB"}, {L"A.", L"A.", L""}};
  for (const Case& c : cases) {
    std::wstring result;
    evaluator->SetLocator1(c.entry);
    evaluator->SetLocator2(c.entry);
    EXPECT_TRUE(evaluator->Command(CMD_LocatorRenamed, L"A", L"B", result));
    EXPECT_EQ(evaluator->GetLocator1(), c.renamed);
    EXPECT_EQ(evaluator->GetLocator2(), c.renamed);
    // The rename has changed the entry, so it is set again before the deletion is tried.
    evaluator->SetLocator1(c.entry);
    EXPECT_TRUE(evaluator->Command(CMD_LocatorDeleted, L"A", L"", result));
    EXPECT_EQ(evaluator->GetLocator1(), c.deleted);
  }
}

TEST_F(RelationEvaluatorTest, InputQueriesAndValidation) {
  std::wstring sub;
  evaluator->SetLocator2(L"Value.Amount");
  EXPECT_EQ(evaluator->GetInputLocatorCount(0), 2);
  EXPECT_EQ(evaluator->GetInputLocator(0, 1, sub), L"Value");
  EXPECT_EQ(sub, L"Amount");
  struct Case {
    std::wstring first, second;
    int32_t n, bound;
  };
  // The reported bound is the number of filled entries, not the last valid index: 2, 1 and 0 for
  // the first three cases. A negative index reports 0, even though both entries are filled there.
  for (const Case& c : {Case{L"L", L"V", 2, 2}, Case{L"L", L"", 1, 1}, Case{L"", L"", 0, 0}, Case{L"L", L"V", -1, 0}}) {
    evaluator->SetLocator1(c.first);
    evaluator->SetLocator2(c.second);
    try {
      evaluator->GetInputLocator(0, c.n, sub);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.n;
    } catch (const OutOfBoundsException& e) {
      EXPECT_EQ(e.GetCurrentIndex(), c.n);
      EXPECT_EQ(e.GetMaxIndex(), c.bound);
    }
  }
  // An empty first entry is left out of the numbering, so the second locator moves up to index 0.
  // Validation still fails, since it wants both entries filled.
  evaluator->SetLocator1(L"");
  evaluator->SetLocator2(L"V");
  EXPECT_EQ(evaluator->GetInputLocatorCount(0), 1);
  EXPECT_EQ(evaluator->GetInputLocator(0, 0, sub), L"V");
  EXPECT_THROW(evaluator->GetInputLocatorCount(1), OutOfBoundsException);
  std::wstring message;
  eWarningType level = WT_None;
  EXPECT_FALSE(evaluator->ValidateDefinition(message, level));
  EXPECT_EQ(message, L"You need to define two locators so the relation between them can be evaluated.");
}

// The order is version, relation, distance, number of returns, both locators, confidence type, the
// distance switch and the same-line switch. Changing it breaks stored definitions. The same-line
// switch is set to true and the distance switch left false, so swapping the two would be noticed.
TEST_F(RelationEvaluatorTest, StreamFollowsTheFormatAndReadsOlderVersions) {
  evaluator->SetRelation(REL_Above);
  evaluator->SetConfidenceType(CT_ScaledByDistance);
  evaluator->SetSameLine(true);
  std::ostringstream out;
  ASSERT_TRUE(evaluator->Save(&out));
  StreamReader in(out.str());
  EXPECT_EQ(in.I32(), 4);
  EXPECT_EQ(in.I32(), 2);
  EXPECT_EQ(in.F64(), 2.0);
  EXPECT_EQ(in.I32(), 1);
  EXPECT_EQ(in.Str(), L"Label");
  EXPECT_EQ(in.Str(), L"Value");
  EXPECT_EQ(in.I32(), 2);
  EXPECT_FALSE(in.Bool());
  EXPECT_TRUE(in.Bool());
  EXPECT_TRUE(in.AtEnd());

  RelationEvaluator* old = RelationEvaluator::Create();
  // A version 2 stream ends after the confidence type; the two switches are absent from it and
  // must come out false.
  std::istringstream v2(StreamBytes().I32(2).I32(3).F64(5.0).I32(4).Str(L"X").Str(L"Y.Z").I32(1).bytes);
  ASSERT_TRUE(old->Load(&v2));
  EXPECT_EQ(old->GetRelation(), REL_Below);
  EXPECT_EQ(old->GetDistance(), 5.0);
  EXPECT_EQ(old->GetNumberOfReturns(), 4);
  EXPECT_EQ(old->GetLocator2(), L"Y.Z");
  EXPECT_EQ(old->GetConfidenceType(), CT_DistanceFactor);
  EXPECT_FALSE(old->GetUseDistance());
  EXPECT_FALSE(old->GetSameLine());
  // This stream claims version 4 but stops after the relation, and running out of data must raise
  // an exception instead of leaving defaults in place.
  std::istringstream cut(StreamBytes().I32(4).I32(3).bytes);
  EXPECT_THROW(old->Load(&cut), FileIOException);
  old->Release();
}

// The platform is a single shared object, so the final count of 0 also requires that no other test
// in the program has left a factory registered.
TEST(TarnStdEvalModule, BothFactoriesRegisterUnderTheirNames) {
  RegisterStdEval();
  RegisterRelationEval();
  auto& platform = ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  struct Case {
    const wchar_t* name;
    const wchar_t* display;
    const wchar_t* description;
  };
  for (const Case& c : {Case{L"StandardEvaluator", L"Standard Evaluator", L"Evaluates the results of other locators."},
                        Case{L"RelationEvaluator", L"Relation Evaluator",
                             L"Evaluates results of other locators taking into consideration their geometrical "
                             L"relation."}}) {
    const ExtractionMethodFactory* factory = platform.GetFactoryByName(c.name);
    ASSERT_NE(factory, nullptr) << c.name;
    EXPECT_EQ(factory->GetDisplayName(), c.display);
    EXPECT_EQ(factory->GetDescription(), c.description);
    ExtractionMethod* method = factory->CreateExtractionMethod();
    // The method must report the same name its factory is found under.
    EXPECT_EQ(method->GetName(), c.name);
    EXPECT_EQ(method->GetDisplayName(), c.display);
    // CreateExtractionMethod hands over one reference, which is given back before the factories
    // are removed.
    method->Release();
  }
  UnregisterStdEval();
  UnregisterRelationEval();
  EXPECT_EQ(platform.GetFactoryCount(), 0u);
}

}  // namespace
}  // namespace Tarn

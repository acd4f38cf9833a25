// The standard evaluator: both simple searches, the table searches, input
// checks, set-up, validation, commands and its stream.
#include <gtest/gtest.h>

#include <sstream>

#include "StreamBytes.h"
#include "tarn/ClassNode.h"
#include "tarn/LocatorDef.h"
#include "tarn/StandardEvaluator.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocTable.h"
#include "tarn/testing/EvaluatorBench.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn {
namespace {

using testing::Box;
using testing::StreamBytes;
using testing::StreamReader;

// An input method that delivers tables of a model.
class TableLocator : public testing::TestLocator {
 public:
  // Returns the object with one reference that belongs to the caller, like the Create functions of
  // the evaluators.
  static TableLocator* Create(const std::wstring& model) {
    TableLocator* locator = new TableLocator();
    locator->model = model;
    locator->AddRefCount();
    return locator;
  }
  std::wstring GetTableModelName() override { return model; }
  std::wstring model;
};

// Adds an input of field type 3, the type a table result has, and gives it a method that reports
// the model. An empty model makes an input that AddLocator refuses outside loading.
LocatorDef* AddTableInput(testing::EvaluatorBench& bench, const std::wstring& name, const std::wstring& model) {
  LocatorDef* def = bench.AddInput(name, {}, false);
  def->SetFieldType(static_cast<eExtractionFieldType>(3));
  TableLocator* method = TableLocator::Create(model);
  def->SetLocatorMethod(method, name);
  // Gives back the reference from Create; from here on the definition keeps the method alive.
  method->Release();
  return def;
}

// The rows stay empty because the table searches under test go by the number of rows. The table
// holds each row after the local reference is released.
void AddRows(XDocFieldAlternative* alternative, int rows) {
  for (int i = 0; i < rows; ++i) {
    XDocTableRow* row = XDocTableRow::Create();
    alternative->GetTable()->AddRow(row);
    row->Release();
  }
}

// Keeps the order of the alternatives, so comparing the values also checks the ranking.
std::vector<double> Confidences(XDocField* field) {
  std::vector<double> values;
  for (unsigned int a = 0; a < field->GetAlternativeCount(); ++a) values.push_back(field->GetAlternative(a)->GetConfidence());
  return values;
}

// Offers two plain inputs and one of field type 2, with sub-fields on A and Group, all placed
// before the evaluator. A test adds the entries it needs itself, since the evaluator starts with
// an empty list.
class StandardEvaluatorTest : public ::testing::Test {
 protected:
  StandardEvaluatorTest() {
    bench.AddInput(L"A", {L"Total"});
    bench.AddInput(L"B");
    bench.AddInput(L"Group", {L"Street"})->SetFieldType(static_cast<eExtractionFieldType>(2));
    evaluator = bench.AddEvaluator(L"Std", StandardEvaluator::Create());
  }
  testing::EvaluatorBench bench;
  StandardEvaluator* evaluator = nullptr;
};

TEST_F(StandardEvaluatorTest, DefaultsNamesAndFieldType) {
  EXPECT_EQ(evaluator->GetName(), L"StandardEvaluator");
  EXPECT_EQ(evaluator->GetDisplayName(), L"Standard Evaluator");
  EXPECT_EQ(evaluator->GetDescription(), L"Evaluates the results of other locators.");
  EXPECT_EQ(evaluator->GetThreshold(), 0.8);
  EXPECT_EQ(evaluator->GetDistance(), 0.1);
  EXPECT_EQ(evaluator->GetNumberOfReturns(), 2);
  EXPECT_EQ(evaluator->GetMinNumOfRows(), 1);
  EXPECT_EQ(evaluator->GetType(), SET_BestOfAll);
  EXPECT_FALSE(evaluator->GetIgnoreEmptyAlternatives());
  EXPECT_TRUE(evaluator->NeedsOCR());
  EXPECT_EQ(evaluator->GetRequiredFieldType(), 1);
  evaluator->AddLocator(L"A", false);
  // With no table among the inputs, set-up gives the definition the plain type 1; the table
  // fixture shows the same call choosing 3.
  evaluator->SetupLocatorDef(bench.EvaluatorDef());
  EXPECT_EQ(bench.EvaluatorDef()->GetFieldType(), evaluator->GetRequiredFieldType());
}

// The threshold of 0.95 lies above every candidate and still nothing is dropped, so this type
// ignores it. The candidates of both inputs are ranked together, and the default of two returns
// keeps 0.9 and 0.7 and cuts 0.5.
TEST_F(StandardEvaluatorTest, TypeZeroKeepsTheBestOfAllInputs) {
  evaluator->AddLocator(L"A", false);
  evaluator->AddLocator(L"B", false);
  evaluator->SetThreshold(0.95);
  bench.AddAlternative(L"A", L"a", 0.5, Box{1, 2, 3, 4, 0});
  bench.AddAlternative(L"B", L"b", 0.9, Box{5, 6, 7, 8, 0});
  bench.AddAlternative(L"B", L"c", 0.7);
  bench.Locate();
  EXPECT_EQ(Confidences(bench.Result()), (std::vector<double>{0.9, 0.7}));
  XDocFieldAlternative* best = bench.Result()->GetAlternative(0);
  EXPECT_EQ(best->GetText(), L"b");
  EXPECT_EQ(best->GetLeft(), 5);
  EXPECT_EQ(best->GetHeight(), 8);
  EXPECT_EQ(bench.Result()->GetFieldType(), 1);
}

// The first alternative decides whether an input is chosen: 0.79 is under the default threshold of
// 0.8, so A is passed over despite the 0.95 behind it. B qualifies with 0.85, then 0.82 is taken
// as well. The 0.7 ends the run, so the later 0.9 is not reached although five returns are
// allowed.
TEST_F(StandardEvaluatorTest, TypeOneTakesTheFirstInputOverTheThreshold) {
  evaluator->AddLocator(L"A.Total", false);
  evaluator->AddLocator(L"B", false);
  evaluator->SetType(SET_FirstOverThreshold);
  evaluator->SetNumberOfReturns(5);
  for (double conf : {0.79, 0.95}) bench.AddSubField(bench.AddAlternative(L"A", L"", 1.0), L"Total", L"t", conf);
  for (double conf : {0.85, 0.82, 0.7, 0.9}) bench.AddAlternative(L"B", L"b", conf);
  bench.Locate();
  EXPECT_EQ(Confidences(bench.Result()), (std::vector<double>{0.85, 0.82}));
}

// The empty text is passed over while looking for a qualifying alternative, and "x" with 0.85 gets
// the input chosen. Copying then starts at the input's first alternative again, so the empty one
// is in the result too.
TEST_F(StandardEvaluatorTest, TypeOneSkipsEmptyAlternativesOnlyWhenChoosing) {
  evaluator->AddLocator(L"B", false);
  evaluator->SetType(SET_FirstOverThreshold);
  evaluator->SetIgnoreEmptyAlternatives(true);
  bench.AddAlternative(L"B", L"", 0.9);
  bench.AddAlternative(L"B", L"x", 0.85);
  bench.Locate();
  ASSERT_EQ(bench.Result()->GetAlternativeCount(), 2u);
  EXPECT_EQ(bench.Result()->GetAlternative(0)->GetText(), L"");
  // A type outside the known ones adds nothing. The two alternatives are left from the previous
  // run, which shows that Locate does not empty them itself.
  evaluator->SetType(static_cast<eStdEvalType>(7));
  bench.Locate();
  EXPECT_EQ(bench.Result()->GetAlternativeCount(), 2u);  // nothing added
}

// A locator and one of its sub-fields count as different entries; only the exact same text is a
// duplicate. A refused entry leaves the list unchanged, which is why the count is 3 after two
// refusals.
TEST_F(StandardEvaluatorTest, InputsAreCheckedWhenAdded) {
  evaluator->AddLocator(L"A", false);
  evaluator->AddLocator(L"A.Total", false);
  try {
    evaluator->AddLocator(L"A", false);
    FAIL();
  } catch (const StandardEvaluatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 7150);
    EXPECT_EQ(e.GetErrorDescription(), L"Locator \"A\" was already added!");
  }
  AddTableInput(bench, L"NoModel", L"");
  EXPECT_THROW(evaluator->AddLocator(L"NoModel", false), StandardEvaluatorException);
  // The second argument marks loading and lifts the model check that has just refused the same
  // input.
  evaluator->AddLocator(L"NoModel", true);  // placed after the evaluator: accepted while loading
  EXPECT_EQ(evaluator->GetLocatorCount(), 3);
  EXPECT_EQ(StandardEvaluatorException(7151).GetErrorDescription(),
            L"A table locator without table model cannot be used here.");
  EXPECT_THROW(evaluator->GetLocator(3), OutOfBoundsException);
  evaluator->SwapLocators(0, 2);
  EXPECT_EQ(evaluator->GetLocator(0), L"NoModel");
  try {
    // The reported maximum is the number of entries, 3, and not the last valid index, 2.
    evaluator->SwapLocators(0, -1);
    FAIL();
  } catch (const OutOfBoundsException& e) {
    EXPECT_EQ(e.GetCurrentIndex(), -1);
    EXPECT_EQ(e.GetMaxIndex(), 3);
  }
  std::wstring sub;
  EXPECT_EQ(evaluator->GetInputLocator(0, 1, sub), L"A");
  EXPECT_EQ(sub, L"Total");
  // The first argument has no influence on the count here, whereas GetInputLocator rejects a 1 in
  // the same place. The relation evaluator rejects it in both.
  EXPECT_EQ(evaluator->GetInputLocatorCount(4), 3);
  try {
    evaluator->GetInputLocator(1, 0, sub);
    FAIL();
  } catch (const OutOfBoundsException& e) {
    EXPECT_EQ(e.GetMaxIndex(), 1);
  }
}

class StandardEvaluatorTables : public ::testing::Test {
 protected:
  StandardEvaluatorTables() {
    AddTableInput(bench, L"T1", L"Items");
    AddTableInput(bench, L"T2", L"Items");
    evaluator = bench.AddEvaluator(L"Std", StandardEvaluator::Create());
    evaluator->AddLocator(L"T1", false);
    evaluator->AddLocator(L"T2", false);
    // Runs after the inputs are added, because set-up takes the table model from them.
    evaluator->SetupLocatorDef(bench.EvaluatorDef());
    for (int rows : {2, 5}) AddRows(bench.AddAlternative(L"T1", L"t1", 0.5), rows);
    for (int rows : {3, 7}) AddRows(bench.AddAlternative(L"T2", L"t2", 0.6), rows);
  }
  std::vector<unsigned int> Rows() {
    std::vector<unsigned int> rows;
    for (unsigned int a = 0; a < bench.Result()->GetAlternativeCount(); ++a)
      rows.push_back(bench.Result()->GetAlternative(a)->GetTable()->GetRowCount());
    return rows;
  }
  testing::EvaluatorBench bench;
  StandardEvaluator* evaluator = nullptr;
};

// The model and field type 3 come from the inputs. Once the model is fixed, an input with a
// different one is refused, so tables of two models are not mixed in one result.
TEST_F(StandardEvaluatorTables, SetupFindsTheTableModel) {
  EXPECT_EQ(evaluator->GetTableModelName(), L"Items");
  EXPECT_TRUE(evaluator->IsTable());
  EXPECT_EQ(bench.EvaluatorDef()->GetFieldType(), 3);
  EXPECT_EQ(evaluator->GetRequiredFieldType(), 3);
  AddTableInput(bench, L"Other", L"Lines");
  EXPECT_THROW(evaluator->AddLocator(L"Other", false), StandardEvaluatorException);
}

// With a minimum of 3, the first table of T1 has too few rows and its second, with 5, is taken.
// The search ends there: the tables of T2 would also qualify, and the default of two returns
// leaves room, but neither is added.
TEST_F(StandardEvaluatorTables, TypeOneTakesTheFirstTableWithEnoughRows) {
  evaluator->SetType(SET_FirstOverThreshold);
  evaluator->SetMinNumOfRows(3);
  bench.Locate();
  EXPECT_EQ(Rows(), (std::vector<unsigned int>{5}));
  XDocFieldAlternative* copy = bench.Result()->GetAlternative(0);
  EXPECT_EQ(copy->GetText(), L"t1");
  // The copy gets a state log entry naming the input it came from, as the text alone need not
  // reveal this.
  ASSERT_EQ(copy->GetStateLogs()->GetCount(), 1u);
  EXPECT_EQ(copy->GetStateLogs()->GetItem(0)->GetInfoText(), L"T1");
  EXPECT_EQ(bench.Result()->GetFieldType(), 3);
}

// The tables of both inputs are ranked together, most rows first. The limit of three cuts the one
// with 2 rows.
TEST_F(StandardEvaluatorTables, TypeZeroRanksByRows) {
  evaluator->SetNumberOfReturns(3);
  bench.Locate();
  EXPECT_EQ(Rows(), (std::vector<unsigned int>{7, 5, 3}));
}

TEST_F(StandardEvaluatorTest, ValidationNamesTheProblem) {
  struct Case {
    std::wstring entry;
    bool valid;
    std::wstring message;
    eWarningType level;
  };
  // Added after the evaluator, so it stands below it in the list and its results would not be
  // ready in time. The display name differs from the name to show which one the message uses.
  LocatorDef* late = bench.AddInput(L"Late");
  late->SetDisplayName(L"Late one");
  const Case cases[] = {
      {L"A", true, L"", WT_None},
      {L"Group.Street", true, L"", WT_None},
      {L"Group.City", false, L"Locator subfield \"Group.City\" does not exist anymore.", WT_Warning},
      {L"Late", false,
       L"The Standard Evaluator depends on \"Late one\" but is positioned above it in the list in the Extraction "
       L"Design panel.",
       WT_None},
  };
  for (const Case& c : cases) {
    while (evaluator->GetLocatorCount() > 0) evaluator->DeleteLocator(0);
    // Adding accepts both a sub-field that does not exist and an input in the wrong position;
    // these are reported by validation.
    evaluator->AddLocator(c.entry, false);
    std::wstring message;
    eWarningType level = WT_None;
    EXPECT_EQ(evaluator->ValidateDefinition(message, level), c.valid) << c.entry.c_str();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(level, c.level);
  }
}

// The rename reaches "A" and "A.Total" but not "AB", which is another name, nor "A.", which has no
// sub-field after its dot. Deleting B then removes both renamed entries and closes the gap, so
// "AB" moves to index 0.
TEST_F(StandardEvaluatorTest, CommandsFollowRenamedAndDeletedLocators) {
  for (const wchar_t* entry : {L"A", L"A.Total", L"AB", L"A."}) evaluator->AddLocator(entry, false);
  std::wstring result;
  EXPECT_TRUE(evaluator->Command(CMD_LocatorRenamed, L"A", L"B", result));
  std::vector<std::wstring> entries;
  for (int32_t i = 0; i < evaluator->GetLocatorCount(); ++i) entries.push_back(evaluator->GetLocator(i));
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"B", L"B.Total", L"AB", L"A."}));
  EXPECT_TRUE(evaluator->Command(CMD_LocatorDeleted, L"B", L"", result));
  EXPECT_EQ(evaluator->GetLocatorCount(), 2);
  EXPECT_EQ(evaluator->GetLocator(0), L"AB");
  EXPECT_TRUE(evaluator->Command(CMD_EntryDropped, L"AB", L"", result));
  EXPECT_EQ(evaluator->GetLocatorCount(), 1);
  // A type that does not suit the remaining entry is planted here; finding 1 afterwards proves
  // that the command ran set-up even though it kept the last entry.
  bench.EvaluatorDef()->SetFieldType(static_cast<eExtractionFieldType>(2));
  EXPECT_TRUE(evaluator->Command(CMD_EntryDropped, L"A.", L"", result));  // one entry: nothing removed
  EXPECT_EQ(evaluator->GetLocatorCount(), 1);
  EXPECT_EQ(bench.EvaluatorDef()->GetFieldType(), 1);  // set-up ran again
  EXPECT_FALSE(evaluator->Command(CMD_IsFormatterUsed, L"x", L"", result));
}

// The list of entries is preceded by its count and followed by the number of returns, the
// empty-text switch, the table model and the minimum number of rows. The values set here differ
// from the defaults, so a field that is skipped or swapped is noticed.
TEST_F(StandardEvaluatorTest, StreamFollowsTheFormatAndReadsOlderVersions) {
  evaluator->AddLocator(L"A.Total", false);
  evaluator->AddLocator(L"B", false);
  evaluator->SetThreshold(0.5);
  evaluator->SetType(SET_FirstOverThreshold);
  evaluator->SetIgnoreEmptyAlternatives(true);
  evaluator->SetMinNumOfRows(4);
  std::ostringstream out;
  ASSERT_TRUE(evaluator->Save(&out));
  StreamReader in(out.str());
  EXPECT_EQ(in.I32(), 5);
  EXPECT_EQ(in.F64(), 0.5);
  EXPECT_EQ(in.F64(), 0.1);
  EXPECT_EQ(in.I32(), 1);
  EXPECT_EQ(in.I32(), 2);
  EXPECT_EQ(in.Str(), L"A.Total");
  EXPECT_EQ(in.Str(), L"B");
  EXPECT_EQ(in.I32(), 2);
  EXPECT_TRUE(in.Bool());
  EXPECT_EQ(in.Str(), L"");
  EXPECT_EQ(in.I32(), 4);
  EXPECT_TRUE(in.AtEnd());

  // This evaluator belongs to no project, so loading must accept entries it cannot look up. Saving
  // it again must give identical bytes, which catches a field that is written but not read back.
  StandardEvaluator* loaded = StandardEvaluator::Create();
  std::istringstream again(out.str());
  ASSERT_TRUE(loaded->Load(&again));
  std::ostringstream out2;
  loaded->Save(&out2);
  EXPECT_EQ(out2.str(), out.str());
  loaded->Release();

  StandardEvaluator* old = StandardEvaluator::Create();
  // Version 1 ends after the entries; the fields added later keep the defaults of a new evaluator.
  std::istringstream v1(StreamBytes().I32(1).F64(0.7).F64(0.2).I32(0).I32(1).Str(L"B").bytes);
  ASSERT_TRUE(old->Load(&v1));
  EXPECT_EQ(old->GetThreshold(), 0.7);
  EXPECT_EQ(old->GetLocator(0), L"B");
  EXPECT_EQ(old->GetNumberOfReturns(), 2);
  EXPECT_FALSE(old->GetIgnoreEmptyAlternatives());
  EXPECT_EQ(old->GetTableModelName(), L"");
  EXPECT_EQ(old->GetMinNumOfRows(), 1);
  old->Release();
}

// The values before the count are valid, so the count alone causes the failure. One is negative,
// one is far larger than the stream can hold, and 2 asks for one more text than follows. All three
// must end in the same error, not in a huge allocation or a half-read list.
TEST_F(StandardEvaluatorTest, BadCountsEndInError38) {
  for (int32_t count : {-1, 1000000, 2}) {
    StandardEvaluator* target = StandardEvaluator::Create();
    std::istringstream in(StreamBytes().I32(5).F64(0.7).F64(0.2).I32(0).I32(count).Str(L"x").bytes);
    try {
      target->Load(&in);
      ADD_FAILURE() << count;
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), 38) << count;
    }
    // A failed load leaves the object to its owner, who still has to release it.
    target->Release();
  }
}

}  // namespace
}  // namespace Tarn

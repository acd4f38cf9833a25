// The invoice evaluator's definition stream, checked against a reader and a
// writer made from the format tables (StreamBytes), not by the code under
// test alone.
#include <gtest/gtest.h>

#include <sstream>

#include "StreamBytes.h"
#include "tarn/InvoiceEvaluator.h"

namespace Tarn {
namespace {

using testing::StreamBytes;
using testing::StreamReader;

// Holds the one reference that Create hands over and gives it back at the end of the scope, also
// when a failed ASSERT leaves the test early or Load throws.
struct EvaluatorRef {
  EvaluatorRef() : p(InvoiceEvaluator::Create()) {}
  ~EvaluatorRef() { p->Release(); }
  InvoiceEvaluator* operator->() const { return p; }
  InvoiceEvaluator* p;
};

// One sub-field "Total" with inputs "Ocr1", "" and "Ocr2.Sum", two steps.
void Fill(InvoiceEvaluator* evaluator) {
  // Input 1 is left unset on purpose of the format check: its place must still be written, as an
  // empty string between the other two.
  InvEvalSubField* subField = InvEvalSubField::Create();
  subField->SetName(L"Total");
  subField->SetInputLocatorName(0, L"Ocr1");
  subField->SetInputLocatorName(2, L"Ocr2.Sum");
  subField->SetFormatterName(L"Amount");
  // Step 0 is there without being appended, so the single AppendEvalStep below makes two steps in
  // the stream.
  InvEvalEvalStep* first = subField->GetEvalStep(0);
  first->GetEvalStepLoc(0)->SetCheck(true);
  first->GetEvalStepLoc(0)->SetInputLocAlg(5);
  first->GetEvalStepLoc(2)->SetInputThreshold(0.25);
  first->SetOverwriteOutputConf(true);
  first->SetOutputConf(0.5);
  InvEvalEvalStep* second = InvEvalEvalStep::Create();
  second->SetUse(false);
  subField->AppendEvalStep(second);
  // Gives back the reference from Create; the sub-field still reaches the step afterwards through
  // GetEvalStep(1).
  second->Release();
  evaluator->AppendSubField(subField);
  subField->Release();
  evaluator->CustomSubFieldsAppend(L"Freight");
}

std::string Saved(InvoiceEvaluator* evaluator) {
  std::ostringstream out;
  EXPECT_TRUE(evaluator->Save(&out));
  return out.str();
}

// Reads one step loc in stream order: version 2, algorithm value, threshold, check flag. The reads
// consume the stream, so a call moves `in` on to the next record.
void ExpectStepLoc(StreamReader& in, int32_t kinds, double threshold, bool check) {
  EXPECT_EQ(in.I32(), 2);
  EXPECT_EQ(in.I32(), kinds);
  EXPECT_EQ(in.F64(), threshold);
  EXPECT_EQ(in.Bool(), check);
}

TEST(InvoiceEvaluatorStream, SavedBytesFollowTheFormat) {
  EvaluatorRef evaluator;
  Fill(evaluator.p);
  StreamReader in(Saved(evaluator.p));
  // This is 0.6 held as a float and widened to double. EXPECT_EQ compares doubles exactly, so a
  // plain 0.6 here would fail.
  const double kDefault = 0.6000000238418579;
  // After the version come all three counts together, for sub-fields, custom names and predefined
  // names; the records they count follow later in the same order.
  EXPECT_EQ(in.I32(), 3);
  EXPECT_EQ(in.U32(), 1u);
  EXPECT_EQ(in.U32(), 1u);
  EXPECT_EQ(in.U32(), 34u);
  EXPECT_EQ(in.I32(), 2);  // sub-field
  // Two steps and three inputs are counted ahead of the sub-field's name, while the input names
  // themselves come only after the last step.
  EXPECT_EQ(in.U32(), 2u);
  EXPECT_EQ(in.U32(), 3u);
  EXPECT_EQ(in.Str(), L"Total");
  EXPECT_EQ(in.I32(), 2);  // first step
  EXPECT_EQ(in.U32(), 3u);
  EXPECT_TRUE(in.Bool());
  EXPECT_EQ(in.F64(), 0.5);
  EXPECT_TRUE(in.Bool());
  // Only what Fill changed differs from the defaults: loc 0 has algorithm 5 and the check set, loc
  // 1 is untouched with 7, and loc 2 has its threshold at 0.25.
  ExpectStepLoc(in, 5, kDefault, true);
  ExpectStepLoc(in, 7, kDefault, false);
  ExpectStepLoc(in, 7, 0.25, false);
  EXPECT_EQ(in.I32(), 2);  // second step
  EXPECT_EQ(in.U32(), 3u);
  EXPECT_FALSE(in.Bool());
  EXPECT_EQ(in.F64(), kDefault);
  EXPECT_FALSE(in.Bool());
  for (int i = 0; i < 3; ++i) ExpectStepLoc(in, 7, kDefault, false);
  EXPECT_EQ(in.Str(), L"Ocr1");
  EXPECT_EQ(in.Str(), L"");
  EXPECT_EQ(in.Str(), L"Ocr2.Sum");
  EXPECT_EQ(in.Str(), L"Amount");
  EXPECT_EQ(in.Str(), L"Freight");
  EXPECT_EQ(in.Str(), L"InvoiceNumber");
  // The other 33 predefined names are read without a look at their text; they have to be consumed
  // so that AtEnd can show that nothing follows them.
  for (int i = 1; i < 34; ++i) in.Str();
  EXPECT_TRUE(in.AtEnd());
}

TEST(InvoiceEvaluatorStream, RoundTripKeepsTheDefinition) {
  EvaluatorRef saved;
  Fill(saved.p);
  const std::string bytes = Saved(saved.p);
  EvaluatorRef loaded;
  std::istringstream in(bytes);
  ASSERT_TRUE(loaded->Load(&in));
  // Equal bytes cover every value that is saved. The getters below add what the bytes can't show,
  // such as the loaded step's pointer back to its own sub-field.
  EXPECT_EQ(Saved(loaded.p), bytes);
  InvEvalSubField* subField = loaded->GetSubFieldByIndex(0);
  EXPECT_EQ(subField->GetInputLocatorName(1), L"");
  EXPECT_EQ(subField->GetInputLocatorName(2), L"Ocr2.Sum");
  EXPECT_EQ(subField->GetEvalStep(1)->GetSubField(), subField);
  EXPECT_EQ(loaded->CustomSubFieldsItemByIndex(0), L"Freight");
}

TEST(InvoiceEvaluatorStream, OlderVersionsLoadWithDefaults) {
  // Evaluator version 1, a version 1 sub-field with one version 1 step of
  // one version 1 step loc.
  StreamBytes v1;
  // Version 1 has a sub-field count only, with no counts for custom or predefined names.
  v1.I32(1).U32(1);
  v1.I32(1).U32(1).U32(3).Str(L"Net");
  // A version 1 step holds its loc count, output confidence and overwrite flag but no use flag, so
  // GetUse must come out true by default.
  v1.I32(1).U32(1).F64(0.7).Bool(true);
  // The step loc has no algorithm value in version 1, which is why 7 is expected below, and the
  // three input names end the sub-field without a formatter name.
  v1.I32(1).F64(0.3).Bool(true);
  v1.Str(L"A").Str(L"").Str(L"");
  EvaluatorRef evaluator;
  std::istringstream in(v1.bytes);
  ASSERT_TRUE(evaluator->Load(&in));
  EXPECT_EQ(evaluator->CustomSubFieldsCount(), 0);
  EXPECT_EQ(evaluator->PredefinedSubFieldsCount(), 34);
  InvEvalSubField* subField = evaluator->GetSubFieldByIndex(0);
  EXPECT_EQ(subField->GetName(), L"Net");
  EXPECT_EQ(subField->GetFormatterName(), L"");
  ASSERT_EQ(subField->EvalStepCount(), 1);
  InvEvalEvalStep* step = subField->GetEvalStep(0);
  EXPECT_TRUE(step->GetUse());
  EXPECT_EQ(step->GetOutputConf(), 0.7);
  EXPECT_TRUE(step->GetOverwriteOutputConf());
  ASSERT_EQ(step->GetEvalStepLocsCount(), 1);
  EXPECT_EQ(step->GetEvalStepLoc(0)->GetInputLocAlg(), 7);
  EXPECT_EQ(step->GetEvalStepLoc(0)->GetInputThreshold(), 0.3);

  // Version 2: custom names, no predefined ones.
  StreamBytes v2;
  v2.I32(2).U32(0).U32(2).Str(L"X").Str(L"Y");
  EvaluatorRef second;
  std::istringstream in2(v2.bytes);
  ASSERT_TRUE(second->Load(&in2));
  EXPECT_EQ(second->CustomSubFieldsCount(), 2);
  // Index 33 is the last of the 34 predefined names, so this shows that the list is filled
  // although the stream carries none.
  EXPECT_EQ(second->PredefinedSubFieldsItemByIndex(33), L"Currency");
}

TEST(InvoiceEvaluatorStream, BadStreamsEndInTheirErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t error;
  };
  auto bytes = [](const StreamBytes& b) { return b.bytes; };
  // Room after a record's version, so that only the version decides.
  auto padded = [](const StreamBytes& b) { return b.bytes + std::string(64, '\0'); };
  // The expected number tells which check must fire: 38 for a version out of range, 2004 for a
  // count or a length the stream can't satisfy. The first case joins version 4 with a count of
  // 0xFFFFFFFF and expects 38, so the version has to be judged before the count.
  const Case cases[] = {
      {"evaluator version 4", bytes(StreamBytes().I32(4).U32(0xFFFFFFFF)), 38},
      {"evaluator version 0", bytes(StreamBytes().I32(0)), 38},
      {"sub-field version 3", padded(StreamBytes().I32(1).U32(1).I32(3)), 38},
      {"step version 3", padded(StreamBytes().I32(1).U32(1).I32(2).U32(1).U32(3).Str(L"N").I32(3)), 38},
      {"step loc version 0",
       padded(StreamBytes().I32(1).U32(1).I32(2).U32(1).U32(3).Str(L"N").I32(2).U32(1).Bool(true).F64(1).Bool(false).I32(0)),
       38},
      {"huge sub-field count", bytes(StreamBytes().I32(3).U32(0xFFFFFFFF).U32(0).U32(0)), 2004},
      {"huge custom count", bytes(StreamBytes().I32(2).U32(0).U32(0x7FFFFFFF).Str(L"x")), 2004},
      {"huge step count", bytes(StreamBytes().I32(1).U32(1).I32(2).U32(0x40000000).U32(3).Str(L"N")), 2004},
      {"four input entries",
       bytes(StreamBytes().I32(1).U32(1).I32(2).U32(0).U32(4).Str(L"N").Str(L"").Str(L"").Str(L"").Str(L"")), 2004},
      {"cut in a step", bytes(StreamBytes().I32(1).U32(1).I32(2).U32(1).U32(3).Str(L"N").I32(2).U32(3)), 2004},
      {"cut in the counts", bytes(StreamBytes().I32(3).U32(1)), 2004},
  };
  for (const Case& c : cases) {
    EvaluatorRef evaluator;
    std::istringstream in(c.bytes);
    try {
      evaluator->Load(&in);
      // Reached when Load returns at all, whatever its result, since each of these streams must
      // end in an exception.
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), c.error) << c.what;
      if (c.error == 38) {
        EXPECT_EQ(e.GetMessageText(), L"InvEvalExtraction") << c.what;
      }
    }
  }
}

TEST(InvoiceEvaluatorStream, VersionFourIsRefusedBeforeAnythingElseIsRead) {
  std::istringstream in(StreamBytes().I32(4).U32(1).U32(2).U32(3).bytes);
  EvaluatorRef evaluator;
  EXPECT_THROW(evaluator->Load(&in), BaseException);
  // Four bytes are the version alone. The three values after it are still unread, and the
  // evaluator below has gained no sub-field.
  EXPECT_EQ(in.tellg(), 4);
  EXPECT_EQ(evaluator->GetSubFieldCount(), 0);
}

}  // namespace
}  // namespace Tarn

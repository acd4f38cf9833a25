// The invoice evaluator's definition objects, editing, tooltips, commands,
// validation and registration.
#include <gtest/gtest.h>

#include <functional>

#include "tarn/ClassNode.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/InvoiceEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/testing/EvaluatorBench.h"

namespace Tarn {
namespace {

// Owns exactly one reference, the one that Create or NewSubField hands out. The constructor adds
// none and the destructor releases one, so the pointer must not be null and a Ref must not be
// copied, or the same reference would be released twice.
template <class T>
struct Ref {
  explicit Ref(T* object) : p(object) {}
  ~Ref() { p->Release(); }
  T* operator->() const { return p; }
  T* p;
};

// The returned sub-field still carries its creator's reference, so the caller has to wrap it in a
// Ref or release it. Entries fill the input slots from 0 upwards; a new sub-field has three slots,
// and those not listed keep their empty default.
InvEvalSubField* NewSubField(const std::wstring& name, std::initializer_list<std::wstring> entries = {}) {
  InvEvalSubField* subField = InvEvalSubField::Create();
  subField->SetName(name);
  int32_t slot = 0;
  for (const std::wstring& entry : entries) subField->SetInputLocatorName(slot++, entry);
  return subField;
}

// These defaults are the starting point of the other tests, which change only what they need. A
// changed default therefore shows here first.
TEST(InvoiceEvaluatorDefinition, NewObjectsHoldTheirDefaults) {
  Ref<InvoiceEvaluator> evaluator(InvoiceEvaluator::Create());
  EXPECT_EQ(evaluator->GetName(), L"InvoiceEvaluator");
  EXPECT_EQ(evaluator->GetDisplayName(), L"Invoice Evaluator");
  EXPECT_EQ(evaluator->GetDescription(), L"Evaluates the results of other locators.");
  EXPECT_EQ(evaluator->GetRequiredFieldType(), 1);
  EXPECT_TRUE(evaluator->CanLocate());
  EXPECT_TRUE(evaluator->CanEvaluate());
  EXPECT_FALSE(evaluator->CanExtract());
  EXPECT_FALSE(evaluator->NeedsOCR());
  EXPECT_EQ(evaluator->GetSubFieldCount(), 0);
  EXPECT_EQ(evaluator->GetInputLocatorCount(0), 0);
  EXPECT_EQ(evaluator->CustomSubFieldsCount(), 0);
  // An assertion rather than an expectation, because the lookups below reach up to index 33 and
  // make sense only with all 34 names present.
  ASSERT_EQ(evaluator->PredefinedSubFieldsCount(), 34);
  EXPECT_EQ(evaluator->PredefinedSubFieldsItemByIndex(0), L"InvoiceNumber");
  EXPECT_EQ(evaluator->PredefinedSubFieldsItemByIndex(14), L"NetAmount0");
  EXPECT_EQ(evaluator->PredefinedSubFieldsItemByIndex(33), L"Currency");

  Ref<InvEvalSubField> subField(InvEvalSubField::Create());
  EXPECT_EQ(subField->GetName(), L"New SubField");
  EXPECT_EQ(subField->InputLocatorCount(), 3);
  EXPECT_EQ(subField->DefinedInputLocatorCount(), 0);
  EXPECT_EQ(subField->GetFormatterName(), L"");
  ASSERT_EQ(subField->EvalStepCount(), 1);
  InvEvalEvalStep* step = subField->GetEvalStep(0);
  EXPECT_TRUE(step->GetUse());
  // This is the float 0.6 widened to double. The comparison is exact, so the double literal 0.6
  // would not match.
  EXPECT_EQ(step->GetOutputConf(), 0.6000000238418579);
  EXPECT_FALSE(step->GetOverwriteOutputConf());
  EXPECT_EQ(step->GetIndex(), 0);
  ASSERT_EQ(step->GetEvalStepLocsCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(step->GetEvalStepLoc(i)->GetCheck());
    EXPECT_EQ(step->GetEvalStepLoc(i)->GetInputThreshold(), 0.6000000238418579);
    // The value is a bit set. The tooltips further down show 1 as rules-based, 2 as specific and 4
    // as generic, so 7 admits all three kinds.
    EXPECT_EQ(step->GetEvalStepLoc(i)->GetInputLocAlg(), 7);
  }
  // With every input slot empty, the tooltip asks for a locator first. The text about a missing
  // configuration appears only once a locator is assigned.
  EXPECT_EQ(step->GetTooltip(), L"No input locator has been selected. Assign an input locator first.");
}

// Covers two ways of comparing names: appending, SubFieldExists and RemoveSubFieldByName ignore
// case, while GetSubFieldByName wants the exact spelling.
TEST(InvoiceEvaluatorDefinition, SubFieldNamesAreCheckedAndLookedUp) {
  Ref<InvoiceEvaluator> evaluator(InvoiceEvaluator::Create());
  Ref<InvEvalSubField> total(NewSubField(L"Total"));
  evaluator->AppendSubField(total.p);
  EXPECT_EQ(total->AddRefCount(), 3);  // the creator, the evaluator and this call
  // AddRefCount is used as a probe that raises the count it returns. Each probe needs its own
  // Release, or the object would outlive its Ref.
  total->Release();

  // Differs from the appended name only in case and must still count as a duplicate. The refused
  // object is not taken into the list, which is why removing Total later leaves a count of 0.
  Ref<InvEvalSubField> twin(NewSubField(L"TOTAL"));
  try {
    evaluator->AppendSubField(twin.p);
    FAIL();
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 1);
    EXPECT_EQ(e.GetMessageText(), L"The chosen subfield name already exists.");
  }
  // SetName itself refuses these names, before any evaluator is involved. A period is reserved
  // because input entries use it to separate a locator from its sub-field, as in "Ocr2.Total".
  for (const auto& [name, text] : {std::pair<std::wstring, std::wstring>{L"A.B", L"A subfield name must not contain a period."},
                                   {L"", L"A subfield name must not be empty."}}) {
    try {
      twin->SetName(name);
      FAIL() << "accepted a bad name";
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), 1);
      EXPECT_EQ(e.GetMessageText(), text);
    }
  }
  EXPECT_TRUE(evaluator->SubFieldExists(L"total"));
  EXPECT_EQ(evaluator->GetSubFieldByName(L"Total"), total.p);
  try {
    // SubFieldExists accepted this spelling above, but here the lookup is case-sensitive and
    // throws.
    evaluator->GetSubFieldByName(L"total");
    FAIL();
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetMessageText(), L"GetSubFieldByName: specified SubField name dows not exist");
  }
  // Removing by a name in another case removes the match SubFieldExists found.
  evaluator->RemoveSubFieldByName(L"tOtAl");
  EXPECT_EQ(evaluator->GetSubFieldCount(), 0);
  // The evaluator has given up its reference, leaving the creator's and this probe's.
  EXPECT_EQ(total->AddRefCount(), 2);
  total->Release();
  EXPECT_THROW(evaluator->RemoveSubFieldByName(L"Total"), BaseException);
}

// Every list reports a bad index with the same exception type and error id, carrying the index and
// the size of the list.
TEST(InvoiceEvaluatorDefinition, IndexesOutsideTheListsAreRefused) {
  Ref<InvoiceEvaluator> evaluator(InvoiceEvaluator::Create());
  for (const wchar_t* name : {L"A", L"B", L"C"}) {
    Ref<InvEvalSubField> subField(NewSubField(name));
    evaluator->AppendSubField(subField.p);
  }
  // The target is the position after the move: A, B, C becomes B, C, A.
  evaluator->MoveSubField(0, 2);
  EXPECT_EQ(evaluator->GetSubFieldByIndex(2)->GetName(), L"A");
  EXPECT_EQ(evaluator->GetSubFieldByIndex(0)->GetName(), L"B");
  // The bound is the number of entries, not the last valid index. An empty list therefore reports
  // 0, as the custom sub-fields do.
  struct Case {
    std::function<void()> call;
    int32_t index;
    int32_t bound;
  };
  // Borrowed from sub-field B, which now stands first. It stays valid through the loop because
  // each call is expected to throw before it changes a list.
  InvEvalEvalStep* step = evaluator->GetSubFieldByIndex(0)->GetEvalStep(0);
  // The moves differ in what they report. MoveSubField(1, 3) gives its first argument although the
  // second is the one out of range, whereas MoveEvalStep(0, 1) gives the second.
  const Case cases[] = {
      {[&] { evaluator->GetSubFieldByIndex(3); }, 3, 3},
      {[&] { evaluator->GetSubFieldByIndex(-1); }, -1, 3},
      {[&] { evaluator->RemoveSubFieldByIndex(-2); }, -2, 3},
      {[&] { evaluator->MoveSubField(1, 3); }, 1, 3},
      {[&] { evaluator->MoveSubField(-1, 0); }, -1, 3},
      {[&] { evaluator->GetInputLocatorCount(5); }, 5, 3},
      {[&] { evaluator->CustomSubFieldsRemoveByIndex(0); }, 0, 0},
      {[&] { step->GetEvalStepLoc(3); }, 3, 3},
      {[&] { step->RemoveEvalStepLoc(-1); }, -1, 3},
      {[&] { evaluator->GetSubFieldByIndex(0)->GetEvalStep(1); }, 1, 1},
      {[&] { evaluator->GetSubFieldByIndex(0)->MoveEvalStep(0, 1); }, 1, 1},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "index " << c.index << " accepted";
    } catch (const OutOfBoundsException& e) {
      EXPECT_EQ(e.GetErrorId(), 8);
      EXPECT_EQ(e.GetCurrentIndex(), c.index);
      EXPECT_EQ(e.GetMaxIndex(), c.bound);
    }
  }
}

TEST(InvoiceEvaluatorDefinition, StepLocListsHoldOneReferencePerEntry) {
  Ref<InvEvalEvalStep> step(InvEvalEvalStep::Create());
  Ref<InvEvalEvalStepLoc> loc(InvEvalEvalStepLoc::Create());
  // A new step already holds three entries. Inserting at 1 shifts the later ones up and makes
  // four, and the step takes a reference of its own: creator, step and probe give 3 below.
  step->InsertEvalStepLoc(1, loc.p);
  EXPECT_EQ(step->GetEvalStepLocsCount(), 4);
  EXPECT_EQ(step->GetEvalStepLoc(1), loc.p);
  EXPECT_EQ(loc->AddRefCount(), 3);
  loc->Release();
  step->RemoveEvalStepLoc(1);
  EXPECT_EQ(step->GetEvalStepLocsCount(), 3);
  EXPECT_EQ(loc->AddRefCount(), 2);
  loc->Release();
}

// The locator index counts only the filled slots, so slot 1 is locator 0 and slot 2 is locator 1.
// Each entry is split at the period into locator and sub-field.
TEST(InvoiceEvaluatorDefinition, GetInputLocatorSkipsEmptyEntries) {
  Ref<InvoiceEvaluator> evaluator(InvoiceEvaluator::Create());
  Ref<InvEvalSubField> subField(NewSubField(L"Total", {L"", L"X.Y", L"Z"}));
  evaluator->AppendSubField(subField.p);
  EXPECT_EQ(evaluator->GetInputLocatorCount(0), 2);
  std::wstring sub = L"stale";
  EXPECT_EQ(evaluator->GetInputLocator(0, 0, sub), L"X");
  EXPECT_EQ(sub, L"Y");
  // An entry without a period must empty the output string; otherwise the "Y" of the previous call
  // would be taken for its sub-field.
  EXPECT_EQ(evaluator->GetInputLocator(0, 1, sub), L"Z");
  EXPECT_EQ(sub, L"");
  // Slot 2 exists, but only two slots are filled, so index 2 is already out of range.
  EXPECT_THROW(evaluator->GetInputLocator(0, 2, sub), OutOfBoundsException);
  EXPECT_THROW(evaluator->GetInputLocator(1, 0, sub), OutOfBoundsException);
}

// The texts are checked as the same step is built up, so each block depends on the settings left
// by the one before.
TEST(InvoiceEvaluatorDefinition, TooltipsDescribeTheStep) {
  Ref<InvEvalSubField> subField(NewSubField(L"Total", {L"Ocr1", L"Ocr2.Total", L""}));
  InvEvalEvalStep* step = subField->GetEvalStep(0);
  auto loc = [step](int32_t i) { return step->GetEvalStepLoc(i); };
  // Locators are assigned, but no slot is checked yet, so the step has nothing to evaluate.
  EXPECT_EQ(step->GetTooltip(), L"This evaluation step does not contain any configuration, it will not return any results.");

  loc(0)->SetCheck(true);
  loc(0)->SetInputThreshold(0.75);
  // All three kind bits are still set, which gives the word "all" instead of a list of kinds.
  EXPECT_EQ(step->GetTooltip(), L"This evaluation step returns all alternatives of the locator \"Ocr1\" whose "
                                L"confidences are greater than or equal to 75%.");
  struct Kinds {
    int32_t bits;
    const wchar_t* text;
  };
  // The kinds are listed as generic, specific, rules-based, whatever their bit values: 6 is 4 + 2
  // and 3 is 2 + 1. With no bit set the list is empty and two spaces remain in the sentence.
  for (const Kinds& k : {Kinds{6, L"generic + specific"}, Kinds{4, L"generic"}, Kinds{1, L"rules-based"},
                         Kinds{3, L"specific + rules-based"}, Kinds{0, L""}}) {
    loc(0)->SetInputLocAlg(k.bits);
    EXPECT_EQ(step->GetTooltip(), std::wstring(L"This evaluation step returns ") + k.text +
                                      L" alternatives of the locator \"Ocr1\" whose confidences are greater than or "
                                      L"equal to 75%.");
  }
  // A second checked slot switches the text from returning to comparing. Thresholds and kinds of
  // the single slots are then no longer spelled out, and the output confidence gets its own
  // sentence.
  loc(1)->SetCheck(true);
  step->SetOverwriteOutputConf(true);
  step->SetOutputConf(0.9);
  EXPECT_EQ(step->GetTooltip(),
            L"This evaluation step compares the results of the locators \"Ocr1, Ocr2.Total\". Alternatives from these "
            L"input locators that have confidences greater than or equal to the given input thresholds are compared. "
            L"All alternatives whose text has been found by all input locators will be evaluated."
            L"The output confidence of all returned alternatives will be normalized to the given output confidence "
            L"of 90%.");
  step->SetOutputConf(-3.0);  // as a stream may hold it
  // A negative confidence is shown as 0%. Only this fragment is searched for, since the rest of
  // the text was compared above.
  EXPECT_NE(step->GetTooltip().find(L"output confidence of 0%."), std::wstring::npos);
  // Deactivation takes precedence over all the settings made so far.
  step->SetUse(false);
  EXPECT_EQ(step->GetTooltip(), L"This evaluation step has been deactivated and will not be executed.");
}

TEST(InvoiceEvaluatorDefinition, RenameAndDeleteFollowTheLocators) {
  Ref<InvoiceEvaluator> evaluator(InvoiceEvaluator::Create());
  // The part before the period has to equal the locator's name in full: "A" and "A.Total" belong
  // to A, while "AB" merely begins with it.
  Ref<InvEvalSubField> first(NewSubField(L"First", {L"A", L"A.Total", L"AB"}));
  // The entry "A." has an empty sub-field part. Renaming A leaves it alone, but deleting A clears
  // it.
  Ref<InvEvalSubField> second(NewSubField(L"Second", {L"A.", L"", L"B"}));
  evaluator->AppendSubField(first.p);
  evaluator->AppendSubField(second.p);
  InvEvalEvalStep* step = first->GetEvalStep(0);
  // Sets a value other than the default 7, so that a reset by the rename can be told from an
  // untouched slot.
  for (int32_t i = 0; i < 3; ++i) {
    step->GetEvalStepLoc(i)->SetInputLocAlg(2);
    step->GetEvalStepLoc(i)->SetCheck(true);
  }
  std::wstring result;
  EXPECT_TRUE(evaluator->Command(CMD_LocatorRenamed, L"A", L"B", result));
  EXPECT_EQ(first->GetInputLocatorName(0), L"B");
  EXPECT_EQ(first->GetInputLocatorName(1), L"B.Total");
  EXPECT_EQ(first->GetInputLocatorName(2), L"AB");
  EXPECT_EQ(second->GetInputLocatorName(0), L"A.");
  // Renaming also puts the kinds of the affected slots back to 7, while the slot of "AB" keeps its
  // 2.
  EXPECT_EQ(step->GetEvalStepLoc(0)->GetInputLocAlg(), 7);
  EXPECT_EQ(step->GetEvalStepLoc(1)->GetInputLocAlg(), 7);
  EXPECT_EQ(step->GetEvalStepLoc(2)->GetInputLocAlg(), 2);

  // Deletion reaches the entries that the rename has just turned into B as well as the one that
  // was B from the start.
  EXPECT_TRUE(evaluator->Command(CMD_LocatorDeleted, L"B", L"", result));
  EXPECT_EQ(first->GetInputLocatorName(0), L"");
  EXPECT_EQ(first->GetInputLocatorName(1), L"");
  EXPECT_EQ(first->GetInputLocatorName(2), L"AB");
  EXPECT_EQ(second->GetInputLocatorName(2), L"");
  // A cleared entry loses its check mark too, so the step no longer counts on an input that is
  // gone.
  EXPECT_FALSE(step->GetEvalStepLoc(0)->GetCheck());
  EXPECT_TRUE(step->GetEvalStepLoc(2)->GetCheck());
  EXPECT_TRUE(evaluator->Command(CMD_LocatorDeleted, L"A", L"", result));
  EXPECT_EQ(second->GetInputLocatorName(0), L"");

  first->SetFormatterName(L"Amount");
  EXPECT_TRUE(evaluator->Command(CMD_IsFormatterUsed, L"Amount", L"", result));
  EXPECT_TRUE(evaluator->Command(CMD_FormatterRenamed, L"Amount", L"Money", result));
  EXPECT_EQ(first->GetFormatterName(), L"Money");
  // The rename has moved the only use to "Money", so the old name is free again.
  EXPECT_FALSE(evaluator->Command(CMD_IsFormatterUsed, L"Amount", L"", result));
  EXPECT_FALSE(evaluator->Command(CMD_IsRecogProfileUsed, L"1", L"", result));
}

TEST(InvoiceEvaluatorDefinition, SetupLocatorDefNamesTheSubFields) {
  Ref<InvoiceEvaluator> evaluator(InvoiceEvaluator::Create());
  for (const wchar_t* name : {L"Total", L"Date"}) {
    Ref<InvEvalSubField> subField(NewSubField(name));
    evaluator->AppendSubField(subField.p);
  }
  LocatorDef* def = LocatorDef::Create(L"Eval");
  // More than the evaluator needs, to show that SetupLocatorDef also shrinks the list: two
  // sub-fields remain of five.
  def->SetSubFieldCount(5);
  evaluator->SetupLocatorDef(def);
  EXPECT_EQ(def->GetFieldType(), 2);
  ASSERT_EQ(def->GetSubFieldCount(), 2u);
  EXPECT_EQ(def->GetSubFieldName(0), L"Total");
  EXPECT_EQ(def->GetSubFieldName(1), L"Date");
  delete def;
}

TEST(InvoiceEvaluatorDefinition, ValidationChecksEveryInput) {
  struct Case {
    std::wstring entry;
    bool valid;
    std::wstring message;
  };
  const Case cases[] = {
      {L"Ocr1", true, L""},
      {L"Ocr1.Total", true, L""},
      {L"Missing", false, L"The locator \"Missing\" used as input in subfield \"Sum\" does not exist."},
      {L"Ocr1.Tax", false, L"The subfield \"Tax\" in locator \"Ocr1\" used as input in subfield \"Sum\" does not exist."},
      {L"Late", false, L"The locator \"Late\" used as input in subfield \"Sum\" must not be defined after the Invoice "
                       L"Evaluator."},
  };
  // Each case gets its own bench, because the outcome depends on the order in which locators are
  // added.
  for (const Case& c : cases) {
    testing::EvaluatorBench bench;
    bench.AddInput(L"Ocr1", {L"Total"});
    InvoiceEvaluator* evaluator = bench.AddEvaluator(L"Eval", InvoiceEvaluator::Create());
    // Added after the evaluator on purpose: it exists, yet its results would not be ready when the
    // evaluator runs.
    bench.AddInput(L"Late");
    // The empty first slot must be passed over without a message.
    Ref<InvEvalSubField> subField(NewSubField(L"Sum", {L"", c.entry}));
    evaluator->AppendSubField(subField.p);
    evaluator->SetupLocatorDef(bench.EvaluatorDef());
    // The prefix shows that a message is appended to the caller's text and does not replace it.
    // The level has to stay as it was, even when validation fails.
    std::wstring message = L"> ";
    eWarningType level = WT_Information;
    EXPECT_EQ(evaluator->ValidateDefinition(message, level), c.valid) << c.entry.c_str();
    EXPECT_EQ(message, L"> " + c.message);
    EXPECT_EQ(level, WT_Information);
  }
}

// The factory platform is shared by the whole process, so the test unregisters what it registered
// and leaves nothing behind for others.
TEST(InvoiceEvaluatorDefinition, FactoryRegistersUnderItsName) {
  RegisterInvEval();
  const ExtractionMethodFactory* factory =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"InvoiceEvaluator");
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetDisplayName(), L"Invoice Evaluator");
  EXPECT_EQ(factory->GetDescription(), L"Evaluates the results of other locators.");
  ExtractionMethod* method = factory->CreateExtractionMethod();
  EXPECT_EQ(method->GetName(), L"InvoiceEvaluator");
  // The factory hands out a new object with a reference that the caller has to release.
  method->Release();
  UnregisterInvEval();
  EXPECT_EQ(ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"InvoiceEvaluator"), nullptr);

  // Id 7150 has a text of the evaluator's own that takes the locator's name. An id it does not
  // know, such as 12, falls back to the text of BaseException.
  InvoiceEvaluatorException added(7150, L"Ocr1");
  EXPECT_EQ(added.GetErrorDescription(), L"Locator \"Ocr1\" was already added!");
  EXPECT_EQ(InvoiceEvaluatorException(12).GetErrorDescription(), BaseException(12).GetErrorDescription());
}

}  // namespace
}  // namespace Tarn

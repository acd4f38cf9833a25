// The evaluators as a host uses them: registered through their exported
// functions, created by name, kept in a project folder after two locators
// of the test plug-in, loaded again, and run in the class's order on a
// document read from its file.
#include <gtest/gtest.h>

#include "tarn/ClassNode.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/InvoiceEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/OCRVotingEvaluator.h"
#include "tarn/Project.h"
#include "tarn/RelationEvaluator.h"
#include "tarn/StandardEvaluator.h"
#include "tarn/TextFormatter.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/EvaluatorBench.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn {
namespace {

using testing::Box;

// The texts expected of one plug-in. They are compared twice, with the factory and with a method
// it creates, and the name is also the key of the factory lookup.
struct Texts {
  const wchar_t* name;
  const wchar_t* display;
  const wchar_t* description;
};
constexpr Texts kMethods[] = {
    {L"InvoiceEvaluator", L"Invoice Evaluator", L"Evaluates the results of other locators."},
    {L"OCRVotingEvaluator", L"OCR Voting Evaluator", L"Evaluates defined records on a document with Database."},
    {L"StandardEvaluator", L"Standard Evaluator", L"Evaluates the results of other locators."},
    {L"RelationEvaluator", L"Relation Evaluator",
     L"Evaluates results of other locators taking into consideration their geometrical relation."},
};

// Registers the test locator and the evaluators before each test and removes them afterwards, so
// that no test depends on factories left by another. The folder is a member of the fixture, so
// each test gets its own.
class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterTestLocator();
    RegisterInvEval();
    RegisterOCRVotingEval();
    RegisterStdEval();
    RegisterRelationEval();
  }
  void TearDown() override {
    UnregisterInvEval();
    UnregisterOCRVotingEval();
    UnregisterStdEval();
    UnregisterRelationEval();
    testing::UnregisterTestLocator();
  }

  // A locator of the class, created by its factory name as the host does.
  ExtractionMethod* AddLocator(ClassNode* node, Project* project, const std::wstring& name,
                               const std::wstring& factoryName, int32_t index) {
    const ExtractionMethodFactory* factory =
        ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(factoryName);
    EXPECT_NE(factory, nullptr) << factoryName.c_str();
    LocatorDef* def = LocatorDef::Create(name);
    def->SetIndex(index);
    ExtractionMethod* method = factory->CreateExtractionMethod();
    // An evaluator reaches its class, and through it the other locators, by way of its project and
    // class id, so both are set before the method is put to use.
    method->SetProject(project);
    method->SetClassId(node->GetClassId());
    method->SetLocatorDef(def);
    def->SetLocatorMethod(method, factoryName);
    // Gives up the reference from CreateExtractionMethod once the definition has the method. The
    // pointer returned below is therefore borrowed: callers configure the method through it but
    // must not release it.
    method->Release();
    node->AddLocator(def);
    return method;
  }

  tarn::testing::TempFolder folder;
};

TEST_F(Host, EveryFactoryGivesItsMethodWithItsTexts) {
  for (const Texts& t : kMethods) {
    const ExtractionMethodFactory* factory = ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(t.name);
    ASSERT_NE(factory, nullptr) << t.name;
    EXPECT_EQ(factory->GetName(), t.name);
    EXPECT_EQ(factory->GetDisplayName(), t.display);
    EXPECT_EQ(factory->GetDescription(), t.description);
    ExtractionMethod* method = factory->CreateExtractionMethod();
    EXPECT_EQ(method->GetName(), t.name);
    EXPECT_EQ(method->GetDisplayName(), t.display);
    EXPECT_EQ(method->GetDescription(), t.description);
    // This is what sets the evaluators apart from plain locators: they work on results that other
    // locators have already produced.
    EXPECT_TRUE(method->CanEvaluate());
    method->Release();
  }
}

// Builds and saves a project and a document in two closed scopes, then loads both and runs the
// evaluators on the loaded copies. A setting that Save or Load dropped would therefore show up as
// a wrong result further down.
TEST_F(Host, ProjectFolderAndDocumentFileRoundTrip) {
  const std::wstring base = tarn::platform::FromNativePath(folder.path().string());
  {
    Project* project = Project::Create();
    ClassNode* root = ClassNode::Create(0, L"Root", project);
    ClassNode* invoices = ClassNode::Create(5, L"Invoices", project);
    for (const wchar_t* name : {L"Ocr1", L"Ocr2"}) {
      // The digit in the name gives the locator's index: L'1' - L'1' is 0 for Ocr1 and L'2' - L'1'
      // is 1 for Ocr2. The evaluators follow with the indexes 2 to 5, after the inputs they read.
      ExtractionMethod* input = AddLocator(invoices, project, name, testing::TestLocator::kName, name[3] - L'1');
      input->SetupLocatorDef(invoices->GetLocator(name));
    }
    auto* invoice = static_cast<InvoiceEvaluator*>(AddLocator(invoices, project, L"Invoice", L"InvoiceEvaluator", 2));
    InvEvalSubField* total = InvEvalSubField::Create();
    total->SetName(L"Total");
    total->SetFormatterName(L"Digits");
    // The two inputs take the positions 0 and 1, and the checks below switch on the same positions
    // in the first evaluation step.
    total->SetInputLocatorName(0, L"Ocr1");
    total->SetInputLocatorName(1, L"Ocr2");
    total->GetEvalStep(0)->GetEvalStepLoc(0)->SetCheck(true);
    total->GetEvalStep(0)->GetEvalStepLoc(1)->SetCheck(true);
    invoice->AppendSubField(total);
    total->Release();
    invoice->SetupLocatorDef(invoices->GetLocator(L"Invoice"));

    auto* voting = static_cast<OCRVotingEvaluator*>(AddLocator(invoices, project, L"Voting", L"OCRVotingEvaluator", 3));
    // The inputs are named as locator and sub-field joined by a dot. The three lists and the
    // settings below run in parallel, one entry for each voted field, so here each has exactly
    // one.
    voting->SetVotingLocators({L"Ocr1.Count"}, {L"Ocr2.Count"}, {L"Count"});
    voting->SetMinConfidenceForLocators1({0.5});
    voting->SetMinConfidenceForLocators2({0.5});
    voting->SetEvaluationType({ET_RejectDoubtful});
    voting->SetupLocatorDef(invoices->GetLocator(L"Voting"));

    auto* standard = static_cast<StandardEvaluator*>(AddLocator(invoices, project, L"Best", L"StandardEvaluator", 4));
    standard->AddLocator(L"Ocr1", false);
    standard->AddLocator(L"Ocr2", false);
    standard->SetNumberOfReturns(1);
    standard->SetupLocatorDef(invoices->GetLocator(L"Best"));

    auto* relation = static_cast<RelationEvaluator*>(AddLocator(invoices, project, L"Right", L"RelationEvaluator", 5));
    relation->SetLocator1(L"Ocr1");
    relation->SetLocator2(L"Ocr2");
    relation->SetNumberOfReturns(2);

    // The Total sub-field refers to this formatter by name only, so the name must match the one
    // given there. Removing the blank turns "1 234" into "1234", which lets the two inputs agree.
    TextFormatter* digits = new TextFormatter();
    digits->SetName(L"Digits");
    digits->SetRemoveChars(L" ");
    digits->SetAllowedChars(L"0123456789");
    project->AddFormatter(digits);
    root->AddChild(invoices);
    project->SetRootClass(root);
    project->Save(base + L"\\Project");
    // The built project is released before the loading part starts, so the assertions below rest
    // on what was written to the folder.
    project->Release();
  }
  {
    testing::EvaluatorBench scene;  // for its document
    // The document gets a field for each locator of the class, the four evaluators included, under
    // the same names and in the same order as their indexes. The evaluators find their inputs and
    // their own result field there.
    for (const wchar_t* name : {L"Ocr1", L"Ocr2", L"Invoice", L"Voting", L"Best", L"Right"}) scene.AddInput(name);
    // The two inputs differ in text, confidence and place: "1 234" with 0.8 at left 100, and
    // "1234" with 0.9 at left 300 on the same height. The checks at the end tell the sources apart
    // by these values.
    XDocFieldAlternative* first = scene.AddAlternative(L"Ocr1", L"1 234", 0.8, Box{100, 100, 50, 20, 0});
    XDocSubField* count = scene.AddSubField(first, L"Count", L"42", 0.8, Box{100, 100, 20, 20, 0});
    // The voting compares single characters, so the Count sub-fields carry character data beside
    // their text. The local reference is released once the sub-field has the characters.
    XDocChars* chars = testing::EvaluatorBench::MakeChars(L"42", 0.8, Box{100, 100, 10, 20});
    count->SetChars(chars, false);
    chars->Release();
    XDocFieldAlternative* second = scene.AddAlternative(L"Ocr2", L"1234", 0.9, Box{300, 100, 50, 20, 0});
    count = scene.AddSubField(second, L"Count", L"47", 0.9, Box{300, 100, 20, 20, 0});
    chars = testing::EvaluatorBench::MakeChars(L"47", 0.9, Box{300, 100, 10, 20});
    count->SetChars(chars, false);
    chars->Release();
    scene.document()->Save(base + L"\\document.xdc");
  }

  Project* project = Project::Create();
  ASSERT_TRUE(project->Load(base + L"\\Project"));
  // A successful Load can still have left something out, so the warning count is checked as well.
  EXPECT_EQ(project->GetLoadWarningCount(), 0u);
  ClassNode* invoices = project->GetClassByID(5);
  ASSERT_NE(invoices, nullptr);
  XDocument* document = XDocument::Create();
  document->Load(base + L"\\document.xdc");
  // Starts at 2, because the locators 0 and 1 are the test inputs, whose results are already in
  // the loaded document. The rest run in index order, each on the document as the earlier ones
  // left it.
  for (unsigned int i = 2; i < invoices->GetLocatorCount(); ++i) {
    LocatorDef* def = invoices->GetLocatorByIndex(i);
    ASSERT_NE(def->GetLocatorMethod(), nullptr) << i;
    std::wstring message;
    eWarningType level = WT_None;
    // Validation comes before Locate, so a definition that lost a setting on the way through the
    // file is reported with its own message and not just as a wrong result.
    EXPECT_TRUE(def->GetLocatorMethod()->ValidateDefinition(message, level)) << def->GetName().c_str() << message.c_str();
    def->GetLocatorMethod()->Locate(document, def);
  }

  // Both read 1234 once the formatter dropped the space, at different places.
  XDocField* invoice = document->GetLocatorByName(L"Invoice");
  ASSERT_EQ(invoice->GetAlternativeCount(), 2u);
  EXPECT_EQ(invoice->GetAlternative(0)->GetSubField(0)->GetText(), L"1234");
  EXPECT_DOUBLE_EQ(invoice->GetAlternative(0)->GetSubField(0)->GetConfidence(), 0.45);
  // 4 agrees; the 2 against the 7 passes both thresholds without a finding: rejected.
  XDocSubField* voted = document->GetLocatorByName(L"Voting")->GetAlternative(0)->GetSubField(0);
  EXPECT_EQ(voted->GetText(), L"42");
  // Item 1 is the second character, the "2" on which the inputs disagree. It stays in the text and
  // is only marked as rejected.
  EXPECT_TRUE(voted->GetChars()->GetItem(1)->GetIsRejected());
  XDocField* best = document->GetLocatorByName(L"Best");
  ASSERT_EQ(best->GetAlternativeCount(), 1u);
  // One return was asked for, and the text without the blank shows that it came from Ocr2, the
  // input with the higher confidence.
  EXPECT_EQ(best->GetAlternative(0)->GetText(), L"1234");
  XDocField* right = document->GetLocatorByName(L"Right");
  ASSERT_EQ(right->GetAlternativeCount(), 1u);
  // 300 is the left edge of the Ocr2 box, so the result carries the place of the second locator
  // and not that of Ocr1 at 100.
  EXPECT_EQ(right->GetAlternative(0)->GetLeft(), 300);
  document->Release();
  project->Release();
}

}  // namespace
}  // namespace Tarn

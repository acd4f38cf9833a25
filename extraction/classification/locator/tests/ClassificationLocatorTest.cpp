// The classification locator's Locate in its three modes: the results of
// the second project turned into alternatives, and a language project
// trained with textclass putting the right language first.
#include <cstdlib>
#include <iterator>

#include "tarn/platform/Text.h"

#include "LocatorFixture.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/TextLibrary.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocTextLine.h"
#include "tarn/testing/TextDocuments.h"

namespace Tarn::testing {
namespace {

using tarn::testing::MakeTextDocument;
using Items = std::vector<IndexedResult>;
using Alternatives = std::vector<std::pair<std::wstring, double>>;

// Runs Locate against scripted classification results and, in the last test, against a language
// project trained on the spot. The table-driven test sets a locator's options from a ResultCase,
// runs it on a one-line document and compares the field's alternatives with the expected texts and
// confidences. The other tests cover line positions, missing input, copies of a locator and
// registration with the method platform. Each test that makes documents or locators gives them
// back through Release.
struct ResultCase {
  const char* name;
  eClassificationMode mode;
  Items results;
  bool singleTopic;
  int32_t resultsMax;
  bool increaseFinal;
  Alternatives expected;
};

class LocatorResultsTest : public LocatorFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LocatorResultsTest, WritesTheAlternatives) {
  const ResultCase& c = GetParam();
  // The script must be in place before Locate runs, as it supplies the class indexes and
  // confidences that the case expects to see turned into alternatives.
  ScriptedResults() = c.results;
  ClassificationLocator* locator = NewLocator();
  locator->SetClassificationMode(c.mode);
  locator->SetModeSingleTopic(c.singleTopic);
  locator->SetResultsMax(c.resultsMax);
  locator->SetIncreaseFinalResultConf(c.increaseFinal);
  XDocument* document = MakeTextDocument({{L"some words here"}});
  XDocField* field = FieldOf(document);
  locator->Locate(document, def_);
  // Inside the test body this name finds an inherited fixture helper, not the alias above: its
  // elements have text and confidence members, where the alias holds pairs.
  const auto got = Alternatives(field);
  // Fatal on purpose: the loop indexes c.expected by the size of got.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, c.expected[i].first) << i;
    // The scripted values are floats, and 0.9f widened to double is off by about 2e-8, so an exact
    // comparison would fail.
    EXPECT_NEAR(got[i].confidence, c.expected[i].second, 1e-6) << i;
  }
  document->Release();
  locator->Release();
}

// Indexes 1, 2 and 3 come out as A, B and C. Against the minimum confidence of 0.7 the first two
// pass and the third drops out.
const Items kThree = {{1, 0.9f}, {2, 0.8f}, {3, 0.5f}};
// No value reaches 0.7, so an alternative from this list shows that the document mode keeps its
// first result regardless of the minimum.
const Items kFinalFirst = {{1, 0.6f}, {2, 0.3f}, {3, 0.1f}};

INSTANTIATE_TEST_SUITE_P(
    Modes, LocatorResultsTest,
    ::testing::Values(
        ResultCase{"CompleteSingleTopic", CM_Complete, kThree, true, 5, true, {{L"A", 0.9}, {L"B", 0.8}}},
        ResultCase{"CompleteResultsMaxOne", CM_Complete, kThree, true, 1, true, {{L"A", 0.9}}},
        ResultCase{"CompleteBelowConfMin", CM_Complete, {{1, 0.5f}}, true, 5, true, {{L"<none>", 0.0}}},
        ResultCase{"CompleteClassZero", CM_Complete, {{0, 0.9f}, {1, 0.8f}}, true, 5, true, {{L"<none>", 0.0}}},
        ResultCase{"CompleteUnknownClass", CM_Complete, {{9, 0.9f}}, true, 5, true, {{L"<none>", 0.0}}},
        ResultCase{"CompleteJoined", CM_Complete, kThree, false, 5, true, {{L"A;B", 0.9}}},
        ResultCase{"LinesSingleTopic", CM_Lines, kThree, true, 5, true, {{L"A", 0.9}, {L"B", 0.8}}},
        ResultCase{"LinesNothingAboveConfMin", CM_Lines, {{1, 0.2f}}, true, 5, true, {}},
        ResultCase{"DocumentFinalRaised", CM_Document, kFinalFirst, true, 5, true, {{L"A", 1.0}}},
        ResultCase{"DocumentFinalKept", CM_Document, kFinalFirst, true, 5, false, {{L"A", 0.6}}},
        ResultCase{"DocumentJoined", CM_Document, {{1, 0.6f}, {2, 0.75f}, {3, 0.72f}}, false, 5, true,
                   {{L"A;B;C", 1.0}}},
        ResultCase{"DocumentFurtherClasses", CM_Document, {{1, 0.9f}, {2, 0.8f}, {3, 0.75f}}, true, 5, false,
                   {{L"A", 0.9}, {L"B", 0.8}, {L"C", 0.75}}},
        ResultCase{"DocumentResultsMaxOne", CM_Document, {{1, 0.9f}, {2, 0.8f}}, true, 1, true, {{L"A", 1.0}}}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(LocatorFixture, CompleteModeWithoutRepresentationsWritesNothing) {
  ScriptedResults() = {{1, 0.9f}};
  ClassificationLocator* locator = NewLocator();
  XDocument* document = XDocument::Create();
  XDocField* field = FieldOf(document);
  locator->Locate(document, def_);
  EXPECT_EQ(field->GetAlternativeCount(), 0u);
  document->Release();
  locator->Release();
}

TEST_F(LocatorFixture, LinesModeWritesEachLinesRectangleAndPage) {
  ScriptedResults() = {{2, 0.95f}};
  ClassificationLocator* locator = NewLocator();
  locator->SetModeComplete(false);
  XDocument* document = MakeTextDocument({{L"first line", L"second line"}, {L"third"}});
  XDocField* field = FieldOf(document);
  locator->Locate(document, def_);
  ASSERT_EQ(field->GetAlternativeCount(), 3u);
  for (unsigned int i = 0; i < 3; ++i) {
    // Alternatives run through the lines page by page: 0 and 1 are the two lines of page 0, and 2
    // is the first line of page 1. Page numbers count from zero.
    const unsigned int page = i < 2 ? 0 : 1;
    XDocTextLine* line = document->GetPage(page)->GetTextLine(i < 2 ? i : 0);
    XDocFieldAlternative* alternative = field->GetAlternative(i);
    EXPECT_EQ(alternative->GetText(), L"B");
    EXPECT_EQ(alternative->GetTop(), line->GetTop());
    EXPECT_EQ(alternative->GetLeft(), line->GetLeft());
    EXPECT_EQ(alternative->GetWidth(), line->GetWidth());
    EXPECT_EQ(alternative->GetHeight(), line->GetHeight());
    EXPECT_EQ(alternative->GetPageNr(), static_cast<int32_t>(page));
  }
  document->Release();
  locator->Release();
}

TEST_F(LocatorFixture, ModeCompleteSwitchAndMissingProject) {
  ClassificationLocator* locator = ClassificationLocator::Create();
  EXPECT_EQ(locator->GetName(), L"Classification");
  EXPECT_EQ(locator->GetDisplayName(), L"Classification Locator");
  EXPECT_EQ(locator->GetStatusText(), L"No project selected");
  EXPECT_EQ(locator->GetResultDefault(), L"<none>");
  EXPECT_DOUBLE_EQ(locator->GetConfMin(), 0.7);
  locator->SetClassificationMode(CM_Document);
  // Switching the complete mode off selects the lines mode even when the document mode was set
  // before.
  locator->SetModeComplete(false);
  EXPECT_EQ(locator->GetClassificationMode(), CM_Lines);
  XDocument* document = MakeTextDocument({{L"text"}});
  // The document has no field of the locator.
  EXPECT_THROW(locator->Locate(document, def_), BaseException);
  // With the field present, Locate gets past the first refusal and fails on the missing project
  // instead.
  FieldOf(document);
  try {
    locator->Locate(document, def_);
    // Reached if Locate does not throw; without it the test would pass silently. It is not fatal,
    // so the releases below still run.
    ADD_FAILURE();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2004);
  }
  document->Release();
  locator->Release();
}

// Copies share the loaded second project, each with its own reference.
TEST_F(LocatorFixture, CopiesKeepTheSecondProjectAlive) {
  ScriptedResults() = {{3, 0.99f}};
  ClassificationLocator* locator = NewLocator();
  XDocument* document = MakeTextDocument({{L"words"}});
  XDocField* field = FieldOf(document);
  // Runs before the copy is made so that there is a loaded project to share; the assertion that
  // follows keeps the later comparison from matching two null pointers.
  locator->Locate(document, def_);
  ASSERT_NE(locator->GetImportedProject(), nullptr);
  struct Copy : ClassificationLocator {
    explicit Copy(const ClassificationLocator& other) : ClassificationLocator(other) {}
  };
  auto* copy = new Copy(*locator);  // with the reference count of the original
  EXPECT_EQ(copy->GetImportedProject(), locator->GetImportedProject());
  // The original goes first on purpose. If the copy did not hold its own reference, the Locate
  // below would work on a project already freed.
  locator->Release();
  XDocument* second = MakeTextDocument({{L"more words"}});
  XDocField* secondField = FieldOf(second);
  copy->Locate(second, def_);
  ASSERT_EQ(secondField->GetAlternativeCount(), 1u);
  EXPECT_EQ(secondField->GetAlternative(0)->GetText(), L"C");
  // Work done by the copy must not add to the field that the original filled.
  EXPECT_EQ(field->GetAlternativeCount(), 1u);
  copy->Release();
  second->Release();
  document->Release();
}

TEST_F(LocatorFixture, RegistrationWithTheMethodPlatform) {
  auto& platform = ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  RegisterClassificationLoc();
  const ExtractionMethodFactory* factory = platform.GetFactoryByName(L"Classification");
  ASSERT_NE(factory, nullptr);
  ExtractionMethod* method = factory->CreateExtractionMethod();
  EXPECT_EQ(method->GetRequiredFieldType(), EFT_SimpleField);
  EXPECT_FALSE(method->CanEvaluate());
  EXPECT_TRUE(method->CanLocate());
  // Asked after a method has been made, because the first locator of the process fills the display
  // name.
  EXPECT_EQ(factory->GetDisplayName(), L"Classification Locator");
  method->Release();
  // The factory pointer is not used after this call, and the method made from it has already been
  // released.
  UnregisterClassificationLoc();
  EXPECT_EQ(platform.GetFactoryByName(L"Classification"), nullptr);
}

// A language project trained by textclass on the committed fortunes subset:
// in every mode the right language comes first.
TEST_F(LocatorFixture, LanguageProjectPutsTheRightLanguageFirst) {
  const auto source = folder_.path() / "languages";
  std::filesystem::create_directories(source);
  std::string command = std::string(TEXTCLASS_TOOL) + " train --project " + source.string();
  for (const char* lang : {"br", "cs", "de", "en", "es", "it", "pl", "ru"}) {
    command += std::string(" ") + TEXTCLASS_SAMPLES + "/train/" + lang;
  }
  ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
  InitTextLibrary();
  // Set before NewLocator is called, because that is the project the new locator imports.
  sourceFile_ = Wide(source / "Project.xml");
  // The first test text of each language of the subset.
  std::vector<std::pair<std::wstring, std::wstring>> cases;
  for (const char* lang : {"br", "cs", "de", "en", "es", "it", "pl", "ru"}) {
    std::ifstream in(std::string(TEXTCLASS_SAMPLES) + "/test/" + lang + "/0000.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Drops a UTF-8 byte order mark, which would otherwise become a character of the text to
    // classify.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    cases.emplace_back(tarn::platform::FromUtf8(std::string(lang)), tarn::platform::FromUtf8(bytes));
  }
  // Three modes and eight texts make 24 runs, each with a fresh locator and document, so no result
  // carries over.
  for (eClassificationMode mode : {CM_Complete, CM_Lines, CM_Document}) {
    for (const auto& [language, text] : cases) {
      ClassificationLocator* locator = NewLocator();
      locator->SetClassificationMode(mode);
      // With the default of 0.7 a correct but weak result could be dropped. Zero leaves the order
      // of the languages as the thing tested.
      locator->SetConfMin(0.0);
      XDocument* document = MakeTextDocument({{text}});
      document->GetCDocument()->AddPage();
      XDocField* field = FieldOf(document);
      locator->Locate(document, def_);
      ASSERT_GE(field->GetAlternativeCount(), 1u) << mode;
      // The class names are the names of the training folders. The excerpt is built only on
      // failure and then needs a text of at least 20 characters.
      EXPECT_EQ(field->GetAlternative(0)->GetText(), language) << mode << " " << std::string(text.begin(), text.begin() + 20);
      document->Release();
      locator->Release();
    }
  }
  DeinitTextLibrary();
}

}  // namespace
}  // namespace Tarn::testing

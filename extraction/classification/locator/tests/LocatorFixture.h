// A host project and a second project for the classification locator's
// tests, made in code in a temporary folder. The second project's
// classifier is a scripted one ("ScriptedClassifier"): it writes the
// results a test gives it, so the turning of results into alternatives
// can be checked case by case.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarn/ClassNode.h"
#include "tarn/ClassificationLocator.h"
#include "tarn/Classifier.h"
#include "tarn/ClassifierFactories.h"
#include "tarn/DocumentNode.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/Result.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn::testing {

// Feeds a locator fixed classification results, so that a test knows exactly what the alternatives
// should be derived from. A test fills the vector returned here, and ScriptedClassifier puts its
// contents on the document being classified. The fixture registers the factory for that
// classifier, saves a small project that names it, and hands out locators that import this project
// into the host project. The vector is one static object that TearDown leaves as it is, so results
// from an earlier test stay in it until a test sets its own.
inline std::vector<IndexedResult>& ScriptedResults() {
  static std::vector<IndexedResult> results;
  return results;
}

class ScriptedClassifier : public Classifier {
 public:
  static const std::wstring& Name() {
    static const std::wstring name = L"ScriptedClassifier";
    return name;
  }
  ScriptedClassifier() { SetClsResultRepTag(SparseResult::GetDefaultTag()); }
  const std::wstring& GetClassifierName() const override { return Name(); }
  RepTag GetExternalRepTag() const override { return MakeRepTag("Text"); }
  RepTag GetDefaultInternalRepTag() const override { return MakeRepTag("Iqad"); }
  // Training does nothing, so the outcome of Classify depends on the scripted results alone.
  void Train(DocumentNode*, Cache*) override {}
  void Retrain(DocumentNode*, DocumentNode*, Cache*, bool) override {}
  // Puts a new SparseResult on the root only, whatever the batch flag says; child documents get
  // none.
  void Classify(DocumentNode* root, Cache*, bool) override {
    SparseResult* result = SparseResult::Create();
    result->SetResults(ScriptedResults());
    root->AddRepresentation(result);
  }
  bool Save(std::ostream*) override { return true; }
  // Reports success without reading the stream, which is why the model file written in SetUp can
  // hold any text.
  bool Load(std::istream*) override { return true; }
};

class ScriptedFactory : public ClassifierFactory {
 public:
  const std::wstring& GetClassifierName() const override { return ScriptedClassifier::Name(); }
  Classifier* CreateClassifier() override {
    auto* classifier = new ScriptedClassifier();
    // Takes a reference on behalf of the caller, who receives the classifier with it.
    classifier->AddRefCount();
    return classifier;
  }
};

inline std::wstring Wide(const std::filesystem::path& path) { return tarn::platform::FromNativePath(path.string()); }

class LocatorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered under the name that the second project stores; TearDown removes it by the same
    // name, so registrations don't pile up from test to test.
    ClsFactoryPlatform::GetFactoryPlatform().AddFactory(new ScriptedFactory());
    host_ = Project::Create();
    std::filesystem::create_directories(folder_.path() / "host");
    host_->SetProjectPath(Wide(folder_.path() / "host"));
    const auto source = folder_.path() / "source";
    std::filesystem::create_directories(source / "Samples");
    Project* second = Project::Create();
    second->SetRootClass(ClassNode::Create(0, L"Root", second));
    // Ids start at 1 because the root class has 0. The id also picks the name: 1 gives L"ABC"[0],
    // so "A", and 3 gives "C".
    for (uint32_t id : {1u, 2u, 3u}) {
      second->GetRootClass()->AddChild(ClassNode::Create(id, std::wstring(1, L"ABC"[id - 1]), second));
    }
    second->SetClassifierName(ScriptedClassifier::Name());
    second->Save(Wide(source / "Project.xml"));
    // From here on the second project is reached only through its saved file, as a locator would
    // import it.
    second->Release();
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a test reads it.
    std::ofstream(source / "ScriptedClassifier.dat") << "model";
    std::ofstream(source / "Samples" / "page.txt") << "sample";
    sourceFile_ = Wide(source / "Project.xml");
    def_ = LocatorDef::Create(L"Language");
  }

  void TearDown() override {
    delete def_;
    host_->Release();
    ClsFactoryPlatform::GetFactoryPlatform().RemoveFactory(ScriptedClassifier::Name());
  }

  // A locator of the host project with the second project copied.
  ClassificationLocator* NewLocator() {
    ClassificationLocator* locator = ClassificationLocator::Create();
    locator->SetProject(host_);
    locator->SetLocatorDef(def_);
    locator->SetProjectImportFilename(sourceFile_);
    // A failed expectation is not fatal: the status text is reported and the locator is still
    // returned. The fixture keeps no pointer to it, so releasing it is up to the test.
    EXPECT_TRUE(locator->GetProjectReady()) << std::string(locator->GetStatusText().begin(), locator->GetStatusText().end());
    return locator;
  }

  // The document's field of the locator, added when missing.
  static XDocField* FieldOf(XDocument* document) {
    if (!document->LocatorExists(L"Language")) {
      XDocField* field = XDocField::Create();
      field->SetName(L"Language");
      document->AddLocator(field);
      // Gives up the local reference once the document has the field; the return below fetches it
      // by name, so a repeated call yields the existing field instead of adding a second.
      field->Release();
    }
    return document->GetLocatorByName(L"Language");
  }

  struct Alternative {
    std::wstring text;
    double confidence;
  };
  // Keeps the field's order, so entry i is alternative i, and copies the texts, so the list stays
  // usable after the field changes.
  static std::vector<Alternative> Alternatives(XDocField* field) {
    std::vector<Alternative> list;
    for (unsigned int i = 0; i < field->GetAlternativeCount(); ++i) {
      list.push_back({field->GetAlternative(i)->GetText(), field->GetAlternative(i)->GetConfidence()});
    }
    return list;
  }

  tarn::testing::TempFolder folder_;
  Project* host_ = nullptr;
  std::wstring sourceFile_;
  LocatorDef* def_ = nullptr;
};

}  // namespace Tarn::testing

// The host's content classification of a project: the project's classifier
// found by name on the classifier platform, its model read from
// "<project folder>\<classifier name>.dat", and the classification of a
// document tree or of an extraction document's text.
#include <sstream>

#include "tarn/ClassNode.h"
#include "tarn/Classifier.h"
#include "tarn/ClassifierFactories.h"
#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Project.h"
#include "tarn/Result.h"
#include "tarn/TextRepresentation.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Files.h"

namespace Tarn {

namespace {

// One GiB, 1,073,741,824 bytes. GetClassifier asks for the size before it reads, so a larger model
// is refused without being brought into memory; a file of exactly this size still passes.
constexpr uint64_t kMaxModelBytes = 1ull << 30;

}  // namespace

void Project::SetClassifierName(const std::wstring& name) {
  // An unchanged name keeps the loaded model. A real change drops it first, so GetClassifier can't
  // hand out the old classifier under the new name.
  if (name == classifierName_) return;
  UnloadClassifier();
  classifierName_ = name;
}

void Project::UnloadClassifier() {
  if (classifier_ == nullptr) return;
  classifier_->Release();
  classifier_ = nullptr;
}

Classifier* Project::GetClassifier() {
  if (classifier_ != nullptr) return classifier_;
  ClassifierFactory* factory = ClsFactoryPlatform::GetFactoryPlatform().GetFactoryByName(classifierName_);
  if (factory == nullptr) throw BaseException(ErrorId::kNotSupported, classifierName_);
  const std::wstring model = projectPath_ + L"\\" + classifierName_ + L".dat";
  uint64_t size = 0;
  std::string bytes;
  if (!tarn::platform::FileExists(model) || !tarn::platform::GetFileSize(model, size) || size > kMaxModelBytes ||
      !tarn::platform::ReadWholeFile(model, bytes)) {
    throw FileIOException(ErrorId::kStreamRead, model);
  }
  Classifier* classifier = factory->CreateClassifier();
  if (classifier == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  std::istringstream stream(bytes);
  bool loaded = false;
  try {
    loaded = classifier->Load(&stream);
  } catch (...) {
    classifier->Release();
    throw;
  }
  if (!loaded) {
    classifier->Release();
    throw FileIOException(ErrorId::kStreamRead, model);
  }
  // Cached only after a complete load. A failed attempt releases its classifier and leaves
  // classifier_ null, so the next call starts again from the file.
  classifier_ = classifier;
  return classifier_;
}

RepTag Project::GetClsResultRepTag() {
  if (classifier_ != nullptr) return classifier_->GetClsResultRepTag();
  ClassifierFactory* factory = ClsFactoryPlatform::GetFactoryPlatform().GetFactoryByName(classifierName_);
  // Without a loaded classifier, a temporary one is asked for its tag; no model file is read for
  // this. An unregistered name falls back to the default tag of SparseResult.
  Classifier* probe = factory != nullptr ? factory->CreateClassifier() : nullptr;
  if (probe == nullptr) return SparseResult::GetDefaultTag();
  const RepTag tag = probe->GetClsResultRepTag();
  probe->Release();
  return tag;
}

void Project::Classify(DocumentNode* node, Cache* cache, bool batch) {
  if (node == nullptr) return;
  GetClassifier()->Classify(node, cache, batch);
}

void Project::Classify(XDocument* document) {
  if (document == nullptr) return;
  std::wstring text;
  if (document->GetRepresentationCount() != 0) {
    for (unsigned int i = 0; i < document->GetPageCount(); ++i) {
      text += document->GetPage(i)->GetText(L"\r\n");
      // The space keeps the last word of one page apart from the first word of the next. A
      // document without representations is classified with empty text.
      text += L' ';
    }
  }
  DocumentNode* node = DocumentNode::Create();
  try {
    node->AddRepresentation(TextRepresentation::Create(text));
    Classify(node, nullptr, false);
    // Classify has loaded the classifier by now, so the tag comes from that same instance.
    Result* found = node->GetRepresentationAs<Result>(GetClsResultRepTag());
    if (found == nullptr) {
      document->SetClassificationResult(nullptr);
    } else {
      Result* result = found->Clone();
      const std::vector<IndexedResult> best = result->GetBestResults(1);
      // Index 0 assigns no class, and the minimum itself is enough: with a minimum of 0.5, a value
      // of 0.5 passes and 0.49 does not. When this test or the class lookup fails, the result is
      // still stored as the classifier gave it, and the extraction class stays as it was.
      if (!best.empty() && best.front().GetIndex() != 0 &&
          best.front().GetValue() >= clsProjectSettings_.GetMinContentConfidence()) {
        if (ClassNode* cls = GetClassByID(best.front().GetIndex()); cls != nullptr) {
          result->SetResultItem(best.front().GetIndex(), best.front().GetValue(), kResultFinal);
          document->SetExtractionClass(cls->GetName());
        }
      }
      document->SetClassificationResult(result);
      result->Release();
    }
  } catch (...) {
    node->Release();
    throw;
  }
  node->Release();
}

}  // namespace Tarn

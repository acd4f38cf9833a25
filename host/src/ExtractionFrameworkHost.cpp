// The host's side of the extraction framework: construction and reference
// counting of methods and factories, the knowledge-base list, and the
// process-wide factory platforms for extraction and preprocessing methods.
#include "internal/FactoryList.h"
#include "internal/ReleaseBody.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/PreprocessingMethod.h"
#include "tarn/PreprocessingMethodFactory.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"

namespace Tarn {

namespace {

// Keeps the list of knowledge bases of an extraction method and the two process-wide registries in
// which method factories are found by name. The registries are thin: both pass their list and a
// name getter to the same helpers in detail, so extraction and preprocessing factories follow the
// same rules. Methods and factories are reference-counted through AddRefCount and Release. The
// empty string here is static because the knowledge-base getters return references, which must
// outlive the call even for a bad index.
const std::wstring& EmptyText() {
  static const std::wstring empty;
  return empty;
}

// The knowledge base's name: the file name without folder and extension,
// for Windows and native separators alike.
std::wstring KnowledgeBaseName(const std::wstring& path) {
  // Takes whichever separator comes last, so "C:\kb/invoices.v2.dat" first becomes
  // "invoices.v2.dat" and then, cut at its last dot, "invoices.v2".
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  // A dot in first place is kept, since cutting there would leave an empty name: ".dat" remains
  // ".dat".
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

using detail::AddRef;

// The key getter for the shared list helpers. It spells out the reference return type because a
// lambda would otherwise return a copy of the name.
auto ExtractionFactoryName = [](const ExtractionMethodFactory* f) -> const std::wstring& {
  return f->GetName();
};
auto PreprocessingFactoryName = [](const PreprocessingMethodFactory* f) -> const std::wstring& {
  return f->GetName();
};

}  // namespace

// ExtractionMethod ------------------------------------------------------

ExtractionMethod::ExtractionMethod() = default;
ExtractionMethod::~ExtractionMethod() = default;

int32_t ExtractionMethod::AddRefCount() { return AddRef(refCount_); }
int32_t ExtractionMethod::Release() { TARN_RELEASE_BODY(); }

// Each path is listed once, and adding it again changes nothing. The comparison is exact, so two
// spellings of one path count as two entries. Different paths may yield the same name, which is
// why the path and not the name is the key.
void ExtractionMethod::UseKnowledgeBase(const std::wstring& path) {
  for (const auto& entry : knowledgeBases_) {
    if (entry.second == path) return;
  }
  knowledgeBases_.emplace_back(KnowledgeBaseName(path), path);
}

void ExtractionMethod::RemoveKnowledgeBase(const std::wstring& path) {
  for (auto it = knowledgeBases_.begin(); it != knowledgeBases_.end(); ++it) {
    if (it->second == path) {
      // Erasing invalidates the iterator, so the loop has to end here; one match is enough because
      // paths are unique. Later entries move down by one index.
      knowledgeBases_.erase(it);
      return;
    }
  }
}

// Name and path of one entry share the index. The reference points into the list, so it should not
// be kept across UseKnowledgeBase or RemoveKnowledgeBase.
const std::wstring& ExtractionMethod::GetUsedKnBaseName(int32_t index) {
  // The negative test must come before the cast, which would turn -1 into a huge index. A bad
  // index gives the empty text, not an exception.
  if (index < 0 || static_cast<size_t>(index) >= knowledgeBases_.size()) return EmptyText();
  return knowledgeBases_[static_cast<size_t>(index)].first;
}

const std::wstring& ExtractionMethod::GetUsedKnBasePath(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= knowledgeBases_.size()) return EmptyText();
  return knowledgeBases_[static_cast<size_t>(index)].second;
}

int32_t ExtractionMethodFactory::AddRefCount() { return AddRef(refCount_); }
int32_t ExtractionMethodFactory::Release() { TARN_RELEASE_BODY(); }

// The first call creates the platform, and the language guarantees that this happens once even if
// several threads arrive together.
ExtractionMethodFactoryPlatform& ExtractionMethodFactoryPlatform::GetFactoryPlatform() {
  // Never destroyed, so that plug-ins unloading at exit still find it.
  static ExtractionMethodFactoryPlatform* const platform = new ExtractionMethodFactoryPlatform();
  return *platform;
}

uint32_t ExtractionMethodFactoryPlatform::AddFactory(ExtractionMethodFactory* factory) {
  return detail::AddFactory(factories_, factory, ExtractionFactoryName);
}

void ExtractionMethodFactoryPlatform::RemoveFactory(const std::wstring& name) {
  detail::RemoveFactory(factories_, name, ExtractionFactoryName);
}

// The result is a pointer to const, so callers can't change the factory through it.
const ExtractionMethodFactory* ExtractionMethodFactoryPlatform::GetFactoryByName(
    const std::wstring& name) const {
  return detail::FactoryByKey(factories_, name, ExtractionFactoryName);
}

// PreprocessingMethod ---------------------------------------------------

PreprocessingMethod::PreprocessingMethod() = default;
PreprocessingMethod::~PreprocessingMethod() = default;

int32_t PreprocessingMethod::AddRefCount() { return AddRef(refCount_); }
int32_t PreprocessingMethod::Release() { TARN_RELEASE_BODY(); }

int32_t PreprocessingMethodFactory::AddRefCount() {
  return AddRef(refCount_);
}
int32_t PreprocessingMethodFactory::Release() { TARN_RELEASE_BODY(); }

PreprocessingMethodFactoryPlatform& PreprocessingMethodFactoryPlatform::GetFactoryPlatform() {
  // Allocated and never deleted, like the extraction platform, so it can still be reached while
  // static objects are being destroyed.
  static PreprocessingMethodFactoryPlatform* const platform = new PreprocessingMethodFactoryPlatform();
  return *platform;
}

uint32_t PreprocessingMethodFactoryPlatform::AddFactory(PreprocessingMethodFactory* factory) {
  return detail::AddFactory(factories_, factory, PreprocessingFactoryName);
}

// Must use the same name getter as AddFactory and GetFactoryByName, so that a factory is removed
// under the name it is found by.
void PreprocessingMethodFactoryPlatform::RemoveFactory(const std::wstring& name) {
  detail::RemoveFactory(factories_, name, PreprocessingFactoryName);
}

const PreprocessingMethodFactory* PreprocessingMethodFactoryPlatform::GetFactoryByName(
    const std::wstring& name) const {
  return detail::FactoryByKey(factories_, name, PreprocessingFactoryName);
}

}  // namespace Tarn

/*
 * Holds the settings of one cursive recognition (language, vocabulary file, threshold), stores
 * them in XML and creates the recognizer that reads them. The registry entry added by the register
 * function leads to the factory, and the factory to Create, which returns a counted object.
 * Setting the vocabulary or saving the profile also brings a copy of the vocabulary file into the
 * project's folder, while loading only takes over the stored values. The exception texts at the
 * end come from the same string table as the display names.
 */
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/FactoryEntries.h"

#include <new>

#include "PageRecognizerA2iADR.h"
#include "internal/Resources.h"
#include "tarn/FileUtils.h"
#include "tarn/StringUtils.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogTools.h"
#include "tarn/XmlNode.h"
#include "tarn/platform/Format.h"
#include "tarn/A2iADREngine.h"

namespace Tarn {
namespace {

// Saving and loading share these property names, so a changed spelling would no longer find the
// values in profiles already stored.
constexpr wchar_t kLanguage[] = L"Language";
constexpr wchar_t kVocabulary[] = L"Vocabulary";
constexpr wchar_t kThreshold[] = L"Threshold";
// Used on loading when the node has no threshold of its own.
constexpr double kDefaultThreshold = 0.3;

// The language table, in list order.
constexpr A2iADRLanguage kLanguages[] = {A2iADR_US, A2iADR_France, A2iADR_DE, A2iADR_UK};
// GetLanguageInfo checks its index against kLanguageCount and then reads the table, so the two
// sizes must agree.
static_assert(std::size(kLanguages) == PageRecogProfileA2iADR::kLanguageCount);

}  // namespace

const std::wstring& PageRecogProfileA2iADR::ClassName() {
  static const std::wstring name = L"RECOG_PAGE_OCR_A2IADR";
  return name;
}

// Stays empty until the first profile is constructed; the factory returns this same string by
// reference.
std::wstring& PageRecogProfileA2iADR::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& PageRecogProfileA2iADR::Description() {
  static std::wstring description;
  return description;
}

// The shared texts are fetched once, by whichever profile is made first. Index 0 alone receives
// the default name "A2iADR_CursivePage"; with another index, such as -1, the name is left as the
// base class made it.
PageRecogProfileA2iADR::PageRecogProfileA2iADR(int index) {
  if (DisplayName().empty()) DisplayName() = A2iADRString(A2iADRText::kProfileDisplayName);
  if (Description().empty()) Description() = A2iADRString(A2iADRText::kProfileDescription);
  if (index == 0) SetName(A2iADRString(A2iADRText::kDefaultProfileName));
}

// The caller owns the one reference added here and must release it. A failed allocation gives null
// instead of std::bad_alloc, so it can be reported as the host's own out-of-memory error.
PageRecogProfileA2iADR* PageRecogProfileA2iADR::Create(int index) {
  PageRecogProfileA2iADR* profile = new (std::nothrow) PageRecogProfileA2iADR(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

PageRecognizer* PageRecogProfileA2iADR::CreateRecognizer() { return PageRecognizerA2iADR::Create(); }

void PageRecogProfileA2iADR::SetVocabulary(const std::wstring& path) {
  vocabulary_ = path;
  CopyVocabularyToProjectFolder();
}

// The index is a position in the language table, not a language code. Index 3 gives A2iADR_UK, and
// its name is string 400 plus the code, 403, "English (UK)". A negative index or one from 4
// upwards throws before either output is written.
void PageRecogProfileA2iADR::GetLanguageInfo(int32_t index, A2iADRLanguage& language, std::wstring& name) const {
  if (index < 0 || index >= kLanguageCount) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, kLanguageCount);
  language = kLanguages[index];
  name = A2iADRString(A2iADRText::kLanguageNames + static_cast<unsigned int>(language));
}

// Adds a backslash only where one is needed: "C:\Proj" and "Data" give "C:\Proj\Data", while a
// folder ending in a backslash or a colon is joined directly. An empty folder gives the bare name.
std::wstring PageRecogProfileA2iADR::PathCombineW(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  const wchar_t last = folder.back();
  if (last == L'\\' || last == L':') return folder + name;
  return folder + L"\\" + name;
}

// For a project file in C:\P the result is C:\P\Data\A2iADR\Vocabularies. An empty result means
// that no project file is known, and the caller then copies nothing.
std::wstring PageRecogProfileA2iADR::ProjectVocabularyFolder() {
  const std::wstring project = RecogCache::GetProjectFilePath();
  if (project.empty()) return {};
  return PathCombineW(PathCombineW(PathCombineW(GetFolderFromPath(project), L"Data"), L"A2iADR"), L"Vocabularies");
}

// Brings the project's copy in line with vocabulary_, and copied_ remembers which file this
// profile put there. Without a project folder it returns before any file or member is touched.
void PageRecogProfileA2iADR::CopyVocabularyToProjectFolder() {
  const std::wstring folder = ProjectVocabularyFolder();
  if (folder.empty()) return;
  // A source that cannot be reached changes nothing: the copies in the
  // folder may be other profiles', and this profile's own copy is still
  // what a later recognition needs when the source comes back.
  if (vocabulary_.empty()) {
    // No vocabulary any more: this profile's own copy has no use.
    if (!copied_.empty() && TarnFileExists(copied_)) TarnDeleteFile(copied_);
    // Forgetting the path keeps a later call from deleting a file that someone else has since put
    // in its place.
    copied_.clear();
    return;
  }
  if (!TarnFileExists(vocabulary_)) return;
  // Only the file name is kept, so D:\lists\names.txt becomes names.txt in the project's
  // vocabulary folder.
  const std::wstring target = PathCombineW(folder, GetFileNameFromPath(vocabulary_));
  if (!TarnFolderExists(folder)) CreateFolder(folder);
  // The copy this profile made for an earlier vocabulary is stale now.
  if (!copied_.empty() && TarnStrICmp(copied_, target) != 0 && TarnFileExists(copied_)) TarnDeleteFile(copied_);
  // The date check spares the copying when the target is already up to date, which matters because
  // each save comes through here.
  if (FileIsNewerByDate(vocabulary_, target)) TarnCopyFile(vocabulary_, target, false);
  // Recorded even when the date check skipped the copying, so that a later change of vocabulary
  // can find this file and remove it.
  copied_ = target;
}

// The base class creates the node and this class adds its three properties. The vocabulary is
// stored under its source path, not the path of the copy.
XmlNode* PageRecogProfileA2iADR::SaveToXmlNode(bool flag) {
  XmlNode* node = PageRecogProfile::SaveToXmlNode(flag);
  node->AddPropertyLong(kLanguage, language_);
  node->AddProperty(kVocabulary, vocabulary_);
  node->AddPropertyDouble(kThreshold, threshold_);
  CopyVocabularyToProjectFolder();
  return node;
}

// A refusal by the base class leaves the three members as they were. A missing language keeps the
// present value, whereas a missing threshold goes back to 0.3.
bool PageRecogProfileA2iADR::LoadFromXmlNode(XmlNode* node, bool flag) {
  if (!PageRecogProfile::LoadFromXmlNode(node, flag)) return false;
  language_ = static_cast<A2iADRLanguage>(node->GetPropertyLong(kLanguage, language_));
  vocabulary_ = node->GetPropertyText(kVocabulary);
  threshold_ = node->GetPropertyDouble(kThreshold, kDefaultThreshold);
  return true;
}

// Factory ------------------------------------------------------------------------

PageRecogProfileFactoryA2iADR* PageRecogProfileFactoryA2iADR::Create() {
  struct Made : PageRecogProfileFactoryA2iADR {};
  auto* factory = new (std::nothrow) Made();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

const std::wstring& PageRecogProfileFactoryA2iADR::GetFactoryName() { return PageRecogProfileA2iADR::ClassName(); }
const std::wstring& PageRecogProfileFactoryA2iADR::GetClassname() const { return PageRecogProfileA2iADR::ClassName(); }
const std::wstring& PageRecogProfileFactoryA2iADR::GetDisplayname() const {
  return PageRecogProfileA2iADR::DisplayName();
}
const std::wstring& PageRecogProfileFactoryA2iADR::GetDescription() const {
  return PageRecogProfileA2iADR::Description();
}
// The index reaches the profile's constructor, where 0 selects the default name.
PageRecogProfile* PageRecogProfileFactoryA2iADR::CreatePageRecogProfile(int index) const {
  return PageRecogProfileA2iADR::Create(index);
}

void RegisterPageRecogProfileA2iADR() {
  detail::AddFactoryEntry<PageRecogProfileFactoryA2iADR>(PageRecogProfileRegistry::GetInstance());
}

void UnregisterPageRecogProfileA2iADR() {
  detail::RemoveFactoryEntry<PageRecogProfileFactoryA2iADR>(PageRecogProfileRegistry::GetInstance());
}

// Exception ------------------------------------------------------------------------

std::wstring PageRecognizerExceptionA2iADR::GetErrorDescription() const {
  std::wstring text;
  switch (GetErrorId()) {
    case A2iADRError::kArgument:
      text = A2iADRString(A2iADRText::kArgumentNull);
      break;
    case A2iADRError::kRecognizeFailed:
      text = A2iADRString(A2iADRText::kRecognizeFailed, GetMessageText());
      break;
    default:
      text = tarn::platform::FormatW(L"Unknown PageRecognizerExceptionA2iADR #%d", static_cast<int>(GetErrorId()));
  }
  // Limits the description to 1023 characters, since the inserted engine message can be of any
  // length.
  if (text.size() > 1023) text.resize(1023);
  return text;
}

}  // namespace Tarn

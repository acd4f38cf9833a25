// The base answers of ExtractionMethod: what the host sees from a method
// that does not override an operation.
#include "tarn/ExtractionMethod.h"

#include "tarn/Exceptions.h"
#include "tarn/LocatorRegions.h"

namespace Tarn {

// Answers for a method that leaves an operation alone: optional features are declined with false,
// zero, null or empty text, while colour support and training document validation answer true.
// Export, Import and MarkPages do no work of their own but forward to Save, Load and the regions
// object. The input locator and knowledge base answers are groups that have to agree with each
// other, so override them together.
const wchar_t* const ExtractionMethod::kInputLocatorNotSupported =
    L"GetInputLocator not supported for this locator method.";

namespace {
// Extension and display name of a method without knowledge bases.
const wchar_t* const kDefaultKBFileExtension = L"kb";
const wchar_t* const kNoKnowledgeBases = L"<Knowledge Bases not supported>";
}  // namespace

ExtractionMethod::ExtractionMethod(const ExtractionMethod& other)
    : project_(other.project_),
      classId_(other.classId_),
      locatorDef_(other.locatorDef_),
      refCount_(other.refCount_) {}

ExtractionMethod& ExtractionMethod::operator=(const ExtractionMethod& other) {
  project_ = other.project_;
  classId_ = other.classId_;
  locatorDef_ = other.locatorDef_;
  refCount_ = other.refCount_;
  return *this;
}

bool ExtractionMethod::CanEvaluate() { return false; }

bool ExtractionMethod::SupportsColor() { return true; }

// The path is ignored, so an export holds exactly what Save writes and fails when Save does.
bool ExtractionMethod::Export(std::ostream* stream, const std::wstring& /*path*/) { return Save(stream); }

bool ExtractionMethod::Import(std::istream* stream, const std::wstring& /*path*/) { return Load(stream); }

// The regions pointer is used unchecked and must not be null.
void ExtractionMethod::MarkPages(CDocument* document, LocatorRegions* regions) {
  regions->MarkPages(document);
}

bool ExtractionMethod::IsLocatorNeededInValidationScript() { return false; }

// Accepts whatever it is given and leaves the message as the caller passed it.
bool ExtractionMethod::ValidateTrainingDocument(XDocument* /*document*/, uint32_t /*classId*/,
                                                std::wstring& /*message*/) {
  return true;
}

std::wstring ExtractionMethod::GetLocatorSubType() { return std::wstring(); }

bool ExtractionMethod::Command(eCommandName /*command*/, const std::wstring& /*first*/,
                               const std::wstring& /*second*/, std::wstring& /*result*/) {
  return false;
}

int32_t ExtractionMethod::GetInputLocatorCount(int32_t /*kind*/) { return 0; }

// With the default count of 0, a loop over the indexes never gets here; an override that reports a
// count above 0 must replace this too, or the first lookup throws.
std::wstring ExtractionMethod::GetInputLocator(int32_t /*kind*/, int32_t /*index*/,
                                               std::wstring& /*detail*/) {
  throw BaseException(kErrorNotSupported, kInputLocatorNotSupported);
}

std::wstring ExtractionMethod::GetTableModelName() { return std::wstring(); }

std::wstring ExtractionMethod::GetDatabaseName() { return std::wstring(); }

void ExtractionMethod::DetectKeywords(XDocument* /*document*/, uint32_t /*classId*/, int32_t /*page*/) {}

bool ExtractionMethod::SupportKnowledgeBase(eKnowledgeBaseAlgo /*algorithm*/) { return false; }

int32_t ExtractionMethod::GetUsedKnBaseCount() { return 0; }

// Returned even though no algorithm is supported, so an extension is no sign of support; ask
// SupportKnowledgeBase.
std::wstring ExtractionMethod::GetDefaultKBFileExtension() { return kDefaultKBFileExtension; }

std::wstring ExtractionMethod::GetKBTypeDisplayName() { return kNoKnowledgeBases; }

// Null matches the false of SupportKnowledgeBase, so test the result before use.
KnowledgeBaseAlgorithm* ExtractionMethod::CreateKnowledgeBaseAlgorithm(eKnowledgeBaseAlgo /*algorithm*/) {
  return nullptr;
}

}  // namespace Tarn

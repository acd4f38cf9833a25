// The OCR voting evaluator plug-in: its string table, the library entry
// that binds it when the plug-in is loaded and removes the factory when it
// is unloaded, the factory and the registration functions.
#include <iterator>
#include <new>

#include "internal/OCRVotingStrings.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/OCRVotingEvaluator.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

namespace detail {
namespace {

constexpr ResString kStrings[] = {
    {101, L"OCR Voting Evaluator"},
    {102, L"Evaluates defined records on a document with Database."},
    {106, L"Locator %s does not exist in this project."},
    {107, L"Field %s for locator %s does not exist in this project."},
};

TARN_MODULE_STRINGS(gStrings, kStrings);
constinit MethodTexts gTexts(gStrings, L"OCRVotingEvaluator", OCRVotingText::kDisplayName, OCRVotingText::kDescription,
                             MethodTexts::kReadWhenAsked);

TARN_LIBRARY_MODULE([] { gStrings.Attach(); }, UnregisterOCRVotingEval, [] { gStrings.Detach(); });

}  // namespace

ModuleStrings& OCRVotingStrings() { return gStrings; }

}  // namespace detail

TARN_METHOD_TEXT_MEMBERS(OCRVotingEvaluator, OCRVotingEvaluatorFactory, detail::gTexts);

OCRVotingEvaluatorFactory* OCRVotingEvaluatorFactory::Create() {
  return detail::Counted(new (std::nothrow) OCRVotingEvaluatorFactory());
}
OCRVotingEvaluatorFactory::~OCRVotingEvaluatorFactory() = default;
ExtractionMethod* OCRVotingEvaluatorFactory::CreateExtractionMethod() const { return OCRVotingEvaluator::Create(); }

void RegisterOCRVotingEval() { detail::RegisterFactory<OCRVotingEvaluatorFactory>(); }

void UnregisterOCRVotingEval() { detail::UnregisterFactory<OCRVotingEvaluatorFactory>(); }

}  // namespace Tarn

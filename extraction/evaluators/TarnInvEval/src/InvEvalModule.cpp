// The invoice evaluator plug-in: its string table, the library entry that
// binds it when the plug-in is loaded and removes the factory when it is
// unloaded, the factory and the registration functions.
#include <iterator>
#include <new>

#include "internal/InvEvalStrings.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/InvoiceEvaluator.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

namespace detail {
namespace {

constexpr ResString kStrings[] = {
#define TARN_STRING(name, id, text) {id, text},
#define TARN_STRING_TEXT(id, text) {id, text},
#include "internal/InvEvalStrings.def"
};

TARN_MODULE_STRINGS(gStrings, kStrings);
constinit MethodTexts gTexts(gStrings, L"InvoiceEvaluator", InvEvalText::kDisplayName, InvEvalText::kDescription,
                             MethodTexts::kReadWhenAsked);

TARN_LIBRARY_MODULE([] { gStrings.Attach(); }, UnregisterInvEval, [] { gStrings.Detach(); });

}  // namespace

const unsigned int InvEvalText::kPredefinedIds[34] = {134, 133, 129, 124, 123, 126, 125, 128, 127, 130, 131, 135,
                                                      136, 104, 137, 108, 116, 112, 109, 117, 113, 110, 118, 114,
                                                      111, 119, 115, 120, 121, 105, 106, 107, 132, 122};

ModuleStrings& InvEvalStrings() { return gStrings; }

}  // namespace detail

InvEvalFactory* InvEvalFactory::Create() { return detail::Counted(new (std::nothrow) InvEvalFactory()); }

InvEvalFactory::~InvEvalFactory() = default;

TARN_METHOD_TEXT_MEMBERS(InvoiceEvaluator, InvEvalFactory, detail::gTexts);

ExtractionMethod* InvEvalFactory::CreateExtractionMethod() const { return InvoiceEvaluator::Create(); }

void RegisterInvEval() { detail::RegisterFactory<InvEvalFactory>(); }

void UnregisterInvEval() { detail::UnregisterFactory<InvEvalFactory>(); }

}  // namespace Tarn

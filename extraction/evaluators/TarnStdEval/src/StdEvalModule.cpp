// The standard and relation evaluator plug-in: its string table, the
// library entry that binds it when the plug-in is loaded and removes both
// factories when it is unloaded, the factories and the registration
// functions.
#include <iterator>
#include <new>

#include "internal/StdEvalStrings.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/RelationEvaluator.h"
#include "tarn/StandardEvaluator.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

namespace detail {
namespace {

constexpr ResString kStrings[] = {
    {101, L"Standard Evaluator"},
    {102, L"Evaluates the results of other locators."},
    {103, L"Locator \"%s\" was already added!"},
    {104, L"Relation Evaluator"},
    {105, L"Evaluates results of other locators taking into consideration their geometrical relation."},
    {106, L"You need to define two locators so the relation between them can be evaluated."},
    {107, L"A table locator without table model cannot be used here."},
    {108, L"Evaluator uses Locators with different table models."},
    {109, L"You can select locators with table results only if they use the same table model."},
    {110, L"Locator subfield \"%s\" does not exist anymore."},
    {111, L"The Standard Evaluator depends on \"%s\" but is positioned above it in the list in the Extraction Design "
          L"panel."},
};

TARN_MODULE_STRINGS(gStrings, kStrings);
constinit MethodTexts gStdTexts(gStrings, L"StandardEvaluator", StdEvalText::kStdDisplayName,
                                StdEvalText::kStdDescription, MethodTexts::kReadWhenAsked);
constinit MethodTexts gRelationTexts(gStrings, L"RelationEvaluator", StdEvalText::kRelationDisplayName,
                                     StdEvalText::kRelationDescription, MethodTexts::kReadWhenAsked);

TARN_LIBRARY_MODULE([] { gStrings.Attach(); }, UnregisterStdEval, UnregisterRelationEval, [] { gStrings.Detach(); });

}  // namespace

ModuleStrings& StdEvalStrings() { return gStrings; }

}  // namespace detail

namespace {
using detail::Counted;
}  // namespace

// Standard evaluator ------------------------------------------------------------

TARN_METHOD_TEXT_MEMBERS(StandardEvaluator, StdEvalFactory, detail::gStdTexts);

StdEvalFactory* StdEvalFactory::Create() { return Counted(new (std::nothrow) StdEvalFactory()); }
StdEvalFactory::~StdEvalFactory() = default;
ExtractionMethod* StdEvalFactory::CreateExtractionMethod() const { return StandardEvaluator::Create(); }

void RegisterStdEval() { detail::RegisterFactory<StdEvalFactory>(); }

void UnregisterStdEval() { detail::UnregisterFactory<StdEvalFactory>(); }

// Relation evaluator ------------------------------------------------------------

TARN_METHOD_TEXT_MEMBERS(RelationEvaluator, RelationEvalFactory, detail::gRelationTexts);

RelationEvalFactory* RelationEvalFactory::Create() { return Counted(new (std::nothrow) RelationEvalFactory()); }
RelationEvalFactory::~RelationEvalFactory() = default;
ExtractionMethod* RelationEvalFactory::CreateExtractionMethod() const { return RelationEvaluator::Create(); }

void RegisterRelationEval() { detail::RegisterFactory<RelationEvalFactory>(); }

void UnregisterRelationEval() { detail::UnregisterFactory<RelationEvalFactory>(); }

}  // namespace Tarn

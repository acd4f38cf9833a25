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

// Turns one list, StdEvalStrings.def, into the rows of this table; the header expands the same
// list into the id constants, so an id and its text are edited in one place. The two text objects
// look up their display name and description in that table by id, and the factories and evaluators
// share them. Loading the library attaches the strings but adds no factory: the host calls the two
// registration functions for that. Each factory then makes evaluators through the evaluator
// class's own Create.
constexpr ResString kStrings[] = {
#define TARN_STRING(name, id, text) {id, text},
#define TARN_STRING_TEXT(id, text) {id, text},
#include "internal/StdEvalStrings.def"
};

TARN_MODULE_STRINGS(gStrings, kStrings);
// constinit rules out run-time initialisation, so this object exists before the library entry
// attaches the strings and cannot depend on initialisation order.
constinit MethodTexts gStdTexts(gStrings, L"StandardEvaluator", StdEvalText::kStdDisplayName,
                                StdEvalText::kStdDescription, MethodTexts::kReadWhenAsked);
constinit MethodTexts gRelationTexts(gStrings, L"RelationEvaluator", StdEvalText::kRelationDisplayName,
                                     StdEvalText::kRelationDescription, MethodTexts::kReadWhenAsked);

TARN_LIBRARY_MODULE([] { gStrings.Attach(); }, UnregisterStdEval, UnregisterRelationEval, [] { gStrings.Detach(); });

}  // namespace

ModuleStrings& StdEvalStrings() { return gStrings; }

}  // namespace detail

// Standard evaluator ------------------------------------------------------------

TARN_METHOD_TEXT_MEMBERS(StandardEvaluator, StdEvalFactory, detail::gStdTexts);

// The nothrow form yields null on failure, which Counted turns into a BaseException; otherwise the
// caller owns one reference.
StdEvalFactory* StdEvalFactory::Create() { return detail::Counted(new (std::nothrow) StdEvalFactory()); }
StdEvalFactory::~StdEvalFactory() = default;
ExtractionMethod* StdEvalFactory::CreateExtractionMethod() const { return StandardEvaluator::Create(); }

void RegisterStdEval() { detail::RegisterFactory<StdEvalFactory>(); }

void UnregisterStdEval() { detail::UnregisterFactory<StdEvalFactory>(); }

// Relation evaluator ------------------------------------------------------------

TARN_METHOD_TEXT_MEMBERS(RelationEvaluator, RelationEvalFactory, detail::gRelationTexts);

RelationEvalFactory* RelationEvalFactory::Create() { return detail::Counted(new (std::nothrow) RelationEvalFactory()); }
RelationEvalFactory::~RelationEvalFactory() = default;
ExtractionMethod* RelationEvalFactory::CreateExtractionMethod() const { return RelationEvaluator::Create(); }

void RegisterRelationEval() { detail::RegisterFactory<RelationEvalFactory>(); }

void UnregisterRelationEval() { detail::UnregisterFactory<RelationEvalFactory>(); }

}  // namespace Tarn

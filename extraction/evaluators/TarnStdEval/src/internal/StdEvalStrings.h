// The string table of the standard and relation evaluators: the ids the
// code asks for.
#pragma once

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace StdEvalText {
constexpr unsigned int kStdDisplayName = 101;
constexpr unsigned int kStdDescription = 102;
constexpr unsigned int kLocatorAlreadyAdded = 103;
constexpr unsigned int kRelationDisplayName = 104;
constexpr unsigned int kRelationDescription = 105;
constexpr unsigned int kRelationNeedsTwoLocators = 106;
constexpr unsigned int kTableWithoutModel = 107;
constexpr unsigned int kDifferentTableModels = 108;
constexpr unsigned int kTableModelMismatch = 109;
constexpr unsigned int kSubFieldGone = 110;
constexpr unsigned int kInputBelowEvaluator = 111;
}  // namespace StdEvalText

ModuleStrings& StdEvalStrings();

}  // namespace Tarn::detail

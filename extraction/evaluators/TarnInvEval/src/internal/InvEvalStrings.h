// The invoice evaluator's string table: the ids the code asks for.
#pragma once

#include <string>

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace InvEvalText {
constexpr unsigned int kDisplayName = 101;
constexpr unsigned int kDescription = 102;
constexpr unsigned int kLocatorAlreadyAdded = 103;
constexpr unsigned int kStepSingle = 200;
constexpr unsigned int kStepIdentical = 201;
constexpr unsigned int kConfidenceChanged = 202;
constexpr unsigned int kStepDeactivated = 203;
constexpr unsigned int kStepAllAlternatives = 204;
constexpr unsigned int kStepCompares = 205;
constexpr unsigned int kStepNormalized = 206;
constexpr unsigned int kStepNoInput = 207;
constexpr unsigned int kStepNoConfiguration = 208;
constexpr unsigned int kStepKindsOfAlternatives = 209;
constexpr unsigned int kGeneric = 210;
constexpr unsigned int kSpecific = 211;
constexpr unsigned int kRulesBased = 212;
constexpr unsigned int kConfidenceReduced = 213;
constexpr unsigned int kInputMissing = 300;
constexpr unsigned int kInputAfterEvaluator = 301;
constexpr unsigned int kInputSubFieldMissing = 302;
constexpr unsigned int kNameWithPeriod = 401;
constexpr unsigned int kNameEmpty = 402;
constexpr unsigned int kNameExists = 403;
// The predefined sub-field names, in list order.
extern const unsigned int kPredefinedIds[34];
}  // namespace InvEvalText

ModuleStrings& InvEvalStrings();
inline constexpr const wchar_t* kInvEvalStreamError = L"InvEvalExtraction";
inline constexpr const wchar_t* kSubFieldMissing = L"GetSubFieldByName: specified SubField name dows not exist";

}  // namespace Tarn::detail

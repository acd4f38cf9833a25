// The invoice evaluator's string table: the ids the code asks for.
#pragma once

#include <string>

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace InvEvalText {
#define TARN_STRING(name, id, text) inline constexpr unsigned int name = id;
#include "InvEvalStrings.def"
// The predefined sub-field names, in list order.
extern const unsigned int kPredefinedIds[34];
}  // namespace InvEvalText

ModuleStrings& InvEvalStrings();
inline constexpr const wchar_t* kInvEvalStreamError = L"InvEvalExtraction";
inline constexpr const wchar_t* kSubFieldMissing = L"GetSubFieldByName: specified SubField name dows not exist";

}  // namespace Tarn::detail

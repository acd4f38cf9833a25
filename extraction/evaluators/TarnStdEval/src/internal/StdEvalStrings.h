// The string table of the standard and relation evaluators: the ids the
// code asks for.
#pragma once

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace StdEvalText {
#define TARN_STRING(name, id, text) inline constexpr unsigned int name = id;
#include "StdEvalStrings.def"
}  // namespace StdEvalText

ModuleStrings& StdEvalStrings();

}  // namespace Tarn::detail

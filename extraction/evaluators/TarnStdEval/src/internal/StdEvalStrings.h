// The string table of the standard and relation evaluators: the ids the
// code asks for.
#pragma once

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace StdEvalText {
#define TARN_STRING(name, id, text) inline constexpr unsigned int name = id;
#define TARN_STRING_TEXT(id, text)
#include "StdEvalStrings.def"
#undef TARN_STRING
#undef TARN_STRING_TEXT
}  // namespace StdEvalText

ModuleStrings& StdEvalStrings();

}  // namespace Tarn::detail

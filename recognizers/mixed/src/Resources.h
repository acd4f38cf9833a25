// The mixed-print component's string table (constant data), registered with
// the host's resource manager on first use and removed when the library is
// unloaded, and the names of the ids the code asks for.
#pragma once

#include <string>

namespace Tarn {

namespace MixedText {
#define TARN_STRING(name, id, text) inline constexpr unsigned int name = id;
#include "MixedStrings.def"
}  // namespace MixedText

std::wstring MixedString(unsigned int id);
std::wstring MixedString(unsigned int id, const std::wstring& inserted);
// Removes the table from the host's resource manager (the library's detach
// step); a later MixedString registers it again.
void ReleaseMixedResources();

}  // namespace Tarn

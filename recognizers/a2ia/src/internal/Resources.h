// The message resources of CvnA2iA2: its string table (constant data),
// registered with the host's resource manager on first use and removed when
// the library is unloaded.
#pragma once

#include <string>

namespace Tarn {

namespace A2iAText {
#define TARN_STRING(name, id, text) inline constexpr unsigned int name = id;
#include "A2iAStrings.def"
}  // namespace A2iAText

std::wstring A2iAString(unsigned int id);
std::wstring A2iAString(unsigned int id, const std::wstring& first);
void ReleaseA2iAResources();

}  // namespace Tarn

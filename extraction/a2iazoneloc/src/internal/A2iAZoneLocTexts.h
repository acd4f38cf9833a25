// The module's texts and error codes: the method name, the display name and
// description that the first locator fills, and the string table of
// messages 100 to 105.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/ModuleStrings.h"

namespace Tarn {

inline constexpr const wchar_t* kA2iAModuleTitle = L"A2iA Zone Locator";

// LocatorException codes.
inline constexpr int32_t kA2iALocatorVersionError = 305;  // a list or record newer than this reader
inline constexpr int32_t kA2iALocatorRunError = 307;      // no reference, corrupt table, engine failure

namespace A2iAZoneLocText {
inline constexpr unsigned int kDisplayName = 100;
inline constexpr unsigned int kDescription = 101;
inline constexpr unsigned int kNoReference = 102;
inline constexpr unsigned int kCorruptTable = 103;
inline constexpr unsigned int kUnsupportedType = 105;
}  // namespace A2iAZoneLocText

// The module's string table, and its module-wide texts: the method name is
// fixed; the display name and the description stay empty until
// FillA2iAZoneLocTexts (called by every locator constructor) fills them once.
TARN_MODULE_METHOD_TEXT_ACCESSORS(A2iAZoneLoc, FillA2iAZoneLocTexts);

}  // namespace Tarn

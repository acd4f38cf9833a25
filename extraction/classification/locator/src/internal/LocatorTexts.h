// The string table of the TarnClassification library.
#pragma once

#include <string>

#include "tarn/ModuleStrings.h"

namespace Tarn {

inline constexpr unsigned int kTextNoProject = 101;       // "No project selected"
inline constexpr unsigned int kTextNone = 102;            // "<none>"
inline constexpr unsigned int kTextDisplayName = 103;     // "Classification Locator"
inline constexpr unsigned int kTextDescription = 104;     // "Retrieves the class of ..."
inline constexpr unsigned int kTextCopyFailed = 105;      // "Failed to copy project"
inline constexpr unsigned int kTextCreateFolder = 106;    // "Failed to create directory "%s""

std::wstring LocatorText(unsigned int id);
// The module-wide texts of the locator: made at load, given back with the
// string table at unload, after the factory has left the platform.
void MakeLocatorStatics();
void ReleaseLocatorStatics();
// The method name, and the display name and description that the first
// locator made fills.
MethodTexts& LocatorMethodTexts();
std::wstring LocatorText(unsigned int id, const std::wstring& insert);

}  // namespace Tarn

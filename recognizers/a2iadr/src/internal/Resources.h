// The cursive recognizer's message resources: its string table (constant
// data), registered with the host's resource manager on first use and
// removed when the library is unloaded, and the ids the code asks for. The
// built-in document table is the library's "TBL" resource 105
// (ModuleResources.h).
#pragma once

#include <string>

namespace Tarn {

namespace A2iADRText {
constexpr unsigned int kProfileDisplayName = 101;
constexpr unsigned int kProfileDescription = 102;
constexpr unsigned int kRecognizerDisplayName = 103;
constexpr unsigned int kRecognizerDescription = 104;
constexpr unsigned int kDefaultProfileName = 105;
constexpr unsigned int kArgumentNull = 200;
constexpr unsigned int kRecognizeFailed = 201;
constexpr unsigned int kEngineNotLoaded = 300;
constexpr unsigned int kLanguageNames = 400;  // + language code
constexpr unsigned int kTableResource = 105;
}  // namespace A2iADRText

std::wstring A2iADRString(unsigned int id);
std::wstring A2iADRString(unsigned int id, const std::wstring& inserted);
// Registers the table (the library's attach step and every first use).
void A2iADRResources();
// Removes it from the host's resource manager (the library's detach step).
void ReleaseA2iADRResources();

}  // namespace Tarn

// The mixed-print component's string table (constant data), registered with
// the host's resource manager on first use and removed when the library is
// unloaded, and the names of the ids the code asks for.
#pragma once

#include <string>

namespace Tarn {

namespace MixedText {
constexpr unsigned int kProfileDisplayName = 105;
constexpr unsigned int kProfileDescription = 106;
constexpr unsigned int kRecognizerDisplayName = 107;
constexpr unsigned int kRecognizerDescription = 108;
constexpr unsigned int kProfileName = 112;
constexpr unsigned int kArgumentNull = 200;
constexpr unsigned int kRecognizeFailed = 201;
constexpr unsigned int kFeatureNotSupported = 202;
constexpr unsigned int kCouldNotInitialize = 301;
constexpr unsigned int kCouldNotRecognize = 303;
constexpr unsigned int kCouldNotLoad = 306;
constexpr unsigned int kDetectorFailed = 309;
constexpr unsigned int kDetectorUnknownError = 310;
}  // namespace MixedText

std::wstring MixedString(unsigned int id);
std::wstring MixedString(unsigned int id, const std::wstring& inserted);
// Removes the table from the host's resource manager (the library's detach
// step); a later MixedString registers it again.
void ReleaseMixedResources();

}  // namespace Tarn

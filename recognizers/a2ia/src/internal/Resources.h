// The message resources of CvnA2iA2: its string table (constant data),
// registered with the host's resource manager on first use and removed when
// the library is unloaded.
#pragma once

#include <string>

namespace Tarn {

namespace A2iAText {
constexpr unsigned int kArgumentNull = 200;
constexpr unsigned int kRecognizeFailed = 201;
constexpr unsigned int kFeatureNotSupported = 202;
constexpr unsigned int kCouldNotLoad = 306;
constexpr unsigned int kNoCharacterCollection = 309;
constexpr unsigned int kDocumentTypeNotSupported = 311;
constexpr unsigned int kNotProcessed = 312;
}  // namespace A2iAText

std::wstring A2iAString(unsigned int id);
std::wstring A2iAString(unsigned int id, const std::wstring& first);
void ReleaseA2iAResources();

}  // namespace Tarn

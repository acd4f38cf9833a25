// The string table of the TarnText library.
#pragma once

#include <string>

namespace Tarn {

inline constexpr unsigned int kTextSaveError = 101;  // "Error while saving TextClassifier."
inline constexpr unsigned int kTextLoadError = 102;  // "Error while loading TextClassifier."

std::wstring TextString(unsigned int id);

}  // namespace Tarn

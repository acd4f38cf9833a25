// Reading the settings of the zone profiles from their XML element: a
// missing attribute keeps the setting as it was.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/XmlNode.h"

namespace Tarn::detail {

template <typename Enum>
Enum EnumProperty(const XmlNode* node, const wchar_t* name, Enum fallback) {
  return static_cast<Enum>(node->GetPropertyLong(name, static_cast<int32_t>(fallback)));
}

inline std::wstring TextProperty(const XmlNode* node, const wchar_t* name, const std::wstring& fallback) {
  return node->GetProperty(name) == nullptr ? fallback : node->GetPropertyText(name);
}

}  // namespace Tarn::detail

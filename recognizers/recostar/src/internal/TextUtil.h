// Small text helpers shared by the component's sources.
#pragma once

#include <cwctype>
#include <string>

namespace Tarn::recostar {

// Equal without regard to case, as Windows compares file names and keys.
inline bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

}  // namespace Tarn::recostar

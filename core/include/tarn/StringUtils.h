// The base library's text helpers that the plug-ins share.
//
// - Split(text, separator, first, second) cuts text at the first occurrence
//   of separator: first receives what comes before it, second what follows.
//   Without the separator (or with an empty one) first is the whole text,
//   second is empty and the answer is false.
// - SplitLocatorName splits "locator.sub-field" at its first "."; a name
//   without "." is a locator name with an empty sub-field part.
// - Replace gives text with every occurrence of `what` replaced by `with`,
//   scanning left to right without rescanning what was inserted; an empty
//   `what` changes nothing.
// - TarnStrICmp compares without regard to case: <0, 0 or >0 as a sorts
//   before, equal to or after b. Characters are folded to lower case by the
//   Unicode simple mapping (so "Ä" equals "ä"), then compared as code points.
#pragma once

#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

TARN_EXPORT bool Split(const std::wstring& text, const std::wstring& separator, std::wstring& first,
                       std::wstring& second);
TARN_EXPORT void SplitLocatorName(const std::wstring& name, std::wstring& locator, std::wstring& subField);
TARN_EXPORT std::wstring Replace(const std::wstring& text, const std::wstring& what, const std::wstring& with);
TARN_EXPORT int TarnStrICmp(const std::wstring& a, const std::wstring& b);
// The lower-case form of one character under the same folding.
TARN_EXPORT wchar_t TarnFoldCase(wchar_t character);

}  // namespace Tarn

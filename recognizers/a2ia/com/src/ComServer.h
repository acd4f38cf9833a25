// What the COM server of CvnA2iA2 shares: its module lock count, the
// creator of its class and the edge every member goes through (no C++
// exception leaves a COM method: a BaseException becomes 0x80001000 plus
// its id with its description as error information).
#pragma once

#include "tarn/RecognizerComEdge.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::a2ia_com {

inline constexpr const wchar_t* kZoneRecognizerProgId = L"CvnA2iA.CvnZoneRecognizerA2iA.1";

tarn::com::ComModule& Module();
HRESULT CreateZoneRecognizer(IUnknown* outer, REFIID iid, void** object);

using com_edge::CodeOf;

// The edge of every member of the class, for the class's own interface.
template <typename Body>
HRESULT GuardedCall(REFIID iid, const wchar_t* source, Body& body) noexcept {
  return com_edge::Guarded(iid, source, body);
}

}  // namespace Tarn::a2ia_com

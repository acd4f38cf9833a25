// What the COM server of CvnA2iA2 shares: its module lock count, the
// creator of its class and the edge every member goes through (no C++
// exception leaves a COM method: a BaseException becomes 0x80001000 plus
// its id with its description as error information).
#pragma once

#include <new>

#include "tarn/Exceptions.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::a2ia_com {

inline constexpr const wchar_t* kZoneRecognizerProgId = L"CvnA2iA.CvnZoneRecognizerA2iA.1";

tarn::com::ComModule& Module();
HRESULT CreateZoneRecognizer(IUnknown* outer, REFIID iid, void** object);

inline HRESULT CodeOf(const BaseException& e) {
  return static_cast<HRESULT>(0x80001000u + static_cast<uint32_t>(e.GetErrorId()));
}

template <typename Body>
HRESULT GuardedCall(REFIID iid, const wchar_t* source, Body& body) noexcept {
  try {
    return body();
  } catch (const BaseException& e) {
    try {
      return tarn::com::ReportError(CodeOf(e), e.GetErrorDescription(), iid, source);
    } catch (...) {
      return CodeOf(e);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return tarn::com::ReportError(E_FAIL, L"An unexpected error occurred.", iid, source);
  }
}

}  // namespace Tarn::a2ia_com

// The edge of every COM member of the recognizer servers, bound to the
// system's exceptions: a BaseException becomes 0x80001000 + its id with its
// description as error information; std::bad_alloc E_OUTOFMEMORY, anything
// else E_FAIL with a description (tarn/platform/ComEdge.h). Beside it, the
// answer of two texts at once (names, versions, control info).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/ComEdge.h"

namespace Tarn::com_edge {

// The failure code of a class-interface exception.
inline HRESULT CodeOf(const BaseException& e) noexcept {
  return static_cast<HRESULT>(0x80001000u + static_cast<uint32_t>(e.GetErrorId()));
}

struct SystemErrors {
  using Error = BaseException;
  static HRESULT Code(const BaseException& e) noexcept { return CodeOf(e); }
  static std::wstring Description(const BaseException& e) { return e.GetErrorDescription(); }
};

template <typename Body>
HRESULT Guarded(REFIID iid, const wchar_t* source, Body&& body) noexcept {
  return tarn::com::GuardedCall<SystemErrors>(iid, source, body);
}

// Two new BSTRs into two checked out pointers, both or neither: on a failed
// allocation neither is kept and both outs are null.
inline HRESULT TwoStrings(BSTR* first, const std::wstring& a, BSTR* second, const std::wstring& b) {
  BSTR x = tarn::com::AllocBstr(a);
  BSTR y = tarn::com::AllocBstr(b);
  if (x == nullptr || y == nullptr) {
    SysFreeString(x);
    SysFreeString(y);
    *first = nullptr;
    *second = nullptr;
    return E_OUTOFMEMORY;
  }
  *first = x;
  *second = y;
  return S_OK;
}

using tarn::com::FromVariantBool;
using tarn::com::OutString;
using tarn::com::ToVariantBool;

}  // namespace Tarn::com_edge

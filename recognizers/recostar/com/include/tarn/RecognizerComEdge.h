// What the recognizer COM servers share at the edge of every COM member: no
// C++ exception leaves a member (a BaseException becomes 0x80001000 + its
// id with its description as error information, std::bad_alloc
// E_OUTOFMEMORY, anything else E_FAIL with a description), and the string
// and bool conversions.
#pragma once

#include <new>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::com_edge {

// The failure code of a class-interface exception.
inline HRESULT CodeOf(const BaseException& e) {
  return static_cast<HRESULT>(0x80001000u + static_cast<uint32_t>(e.GetErrorId()));
}

template <typename Body>
HRESULT Guarded(REFIID iid, const wchar_t* source, Body&& body) noexcept {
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

// A new BSTR into a checked out pointer.
inline HRESULT OutString(BSTR* out, const std::wstring& text) {
  *out = tarn::com::AllocBstr(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// Only -1 is true.
inline bool FromVariantBool(VARIANT_BOOL value) { return value == VARIANT_TRUE; }

}  // namespace Tarn::com_edge

// What the two COM classes of CvnMixed2 share: the module's lock count, the
// creators the factories call, the edge every member goes through (no C++
// exception leaves a COM method) and the string and bool rules.
#pragma once

#include <new>
#include <string>

#include "tarn/CvnMixedLib.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::mixed_com {

tarn::com::ComModule& Module();

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object);
HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object);

// The failure code of an exception of the system: severity set, facility 0,
// code 0x1000 plus the error id.
inline HRESULT CodeOf(const BaseException& e) {
  return static_cast<HRESULT>(0x80001000u + static_cast<uint32_t>(e.GetErrorId()));
}

// Runs one member's body: a BaseException becomes its code with its
// description as error information, std::bad_alloc E_OUTOFMEMORY, any
// other exception E_FAIL with a description.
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
    try {
      return tarn::com::ReportError(E_FAIL, L"An unexpected error occurred.", iid, source);
    } catch (...) {
      return E_FAIL;
    }
  }
}

inline HRESULT OutString(BSTR* out, const std::wstring& text) {
  *out = tarn::com::AllocBstr(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// Only -1 is true.
inline bool FromVariantBool(VARIANT_BOOL value) { return value == VARIANT_TRUE; }

}  // namespace Tarn::mixed_com

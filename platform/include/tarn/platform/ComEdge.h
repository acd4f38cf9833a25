// The edge of every COM member and exported function of a server: no C++
// exception crosses it. GuardedCall runs a member's body and answers what
// it throws as an HRESULT with error information: an exception of the
// server's own kind by the code and description its `Errors` give it, std::bad_alloc as E_OUTOFMEMORY, anything else as
// E_FAIL with a plain description. Setting the error information may
// itself fail; the code is answered all the same.
//
// Beside it, the conversions every member repeats at its edge: a new BSTR
// into a caller's out pointer, and VARIANT_BOOL, of which only -1 is true.
//
// Cost: a try block around the body; error information only on failure.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "tarn/platform/ComObject.h"

namespace tarn::com {

// Sets the error information of a failure and answers its code, even when
// the error information cannot be set.
template <typename Describe>
HRESULT ReportAtEdge(HRESULT code, Describe&& describe, REFIID iid, const wchar_t* source) noexcept {
  try {
    return ReportError(code, describe(), iid, source);
  } catch (...) {
    return code;
  }
}

// `Errors` names the server's own exception kind and how it reads:
//   using Error = ...;
//   static HRESULT Code(const Error&) noexcept;
//   static std::wstring Description(const Error&);
template <typename Errors, typename Body>
HRESULT GuardedCall(REFIID iid, const wchar_t* source, Body&& body) noexcept {
  try {
    return body();
  } catch (const typename Errors::Error& e) {
    return ReportAtEdge(Errors::Code(e), [&] { return Errors::Description(e); }, iid, source);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return ReportAtEdge(E_FAIL, [] { return std::wstring(L"An unexpected error occurred."); }, iid, source);
  }
}

// A new BSTR into a checked out pointer.
inline HRESULT OutString(BSTR* out, const std::wstring& text) {
  *out = AllocBstr(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// Only -1 is true.
inline bool FromVariantBool(VARIANT_BOOL value) { return value == VARIANT_TRUE; }

}  // namespace tarn::com

// HResultToString (see HResultText.h).
#include "tarn/HResultText.h"

#include "tarn/platform/Format.h"
#include "tarn/platform/Types.h"

namespace Tarn {
namespace {

// Builds one sentence from a component, an operation and a result code in eight hexadecimal
// digits, and adds a plain meaning when a failure code stands in a fixed table.
struct Meaning {
  HRESULT code;
  const wchar_t* text;
};

constexpr Meaning kMeanings[] = {
    {E_NOTIMPL, L"Not implemented"},
    {E_NOINTERFACE, L"No such interface supported"},
    {E_POINTER, L"Invalid pointer"},
    {E_ABORT, L"Operation aborted"},
    {E_FAIL, L"Unspecified error"},
    {E_UNEXPECTED, L"Catastrophic failure"},
    {E_ACCESSDENIED, L"Access is denied"},
    {E_HANDLE, L"Invalid handle"},
    {E_OUTOFMEMORY, L"Not enough memory resources are available"},
    {E_INVALIDARG, L"One or more arguments are invalid"},
};

}  // namespace

std::wstring HResultToString(int32_t result, const std::wstring& component, const std::wstring& operation) {
  // The unsigned copy suits %08X: E_FAIL is negative as an int32_t but prints as 0x80004005.
  const unsigned int code = static_cast<uint32_t>(result);
  // An HRESULT marks failure in its sign bit, so S_FALSE (1) is worded as "returned" and skips the
  // table.
  if (result >= 0)
    return tarn::platform::FormatW(L"%s: %s returned 0x%08X.", component.c_str(), operation.c_str(), code);
  for (const Meaning& meaning : kMeanings) {
    if (meaning.code == result)
      return tarn::platform::FormatW(L"%s: %s failed with error 0x%08X (%s).", component.c_str(),
                                     operation.c_str(), code, meaning.text);
  }
  return tarn::platform::FormatW(L"%s: %s failed with error 0x%08X.", component.c_str(), operation.c_str(), code);
}

}  // namespace Tarn

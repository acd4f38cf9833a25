// What the two COM classes of CvnA2iADR2 share: the module's lock count,
// the creators the class factories call, and the answer of an object that
// wraps nothing.
#pragma once

#include "tarn/CvnA2iADRLib.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::a2iadr_com {

using com_edge::FromVariantBool;
using com_edge::Guarded;
using com_edge::OutString;
using com_edge::ToVariantBool;

tarn::com::ComModule& Module();

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object);
HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object);

inline constexpr const wchar_t* kRecognizerProgId = L"CvnA2iADR.CvnPageRecognizerA2iADR.1";
inline constexpr const wchar_t* kProfileProgId = L"CvnA2iADR.CvnPageRecogProfileRecoSt.1";

// An object whose internal set was refused (or given null) wraps nothing;
// its members answer E_UNEXPECTED with error information until a set
// succeeds.
inline HRESULT NothingWrapped(REFIID iid, const wchar_t* source) {
  return tarn::com::ReportError(E_UNEXPECTED, L"The object wraps no recognition object.", iid, source);
}

}  // namespace Tarn::a2iadr_com

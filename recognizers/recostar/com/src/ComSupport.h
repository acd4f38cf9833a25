// What the four COM classes of CvnRecoStar2 share: the module's lock count,
// the creators the factories call, the edge every member goes through
// (no C++ exception leaves a COM method) and the string and bool rules.
#pragma once

#include <new>
#include <string>

#include "tarn/CvnRecoStarLib.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::recostar_com {

tarn::com::ComModule& Module();

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object);
HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object);
HRESULT CreateZoneRecognizer(IUnknown* outer, REFIID iid, void** object);
HRESULT CreateZoneProfile(IUnknown* outer, REFIID iid, void** object);

using com_edge::CodeOf;
using com_edge::FromVariantBool;
using com_edge::Guarded;
using com_edge::OutString;
using com_edge::ToVariantBool;
using com_edge::TwoStrings;

// The answer of a member of an object that holds no wrapped object (after a
// refused or null set).
inline HRESULT NoWrappedObject(REFIID iid, const wchar_t* source) {
  return tarn::com::ReportError(E_FAIL, L"The object holds no engine object.", iid, source);
}

}  // namespace Tarn::recostar_com

// What the two COM classes of CvnMixed2 share: the module's lock count, the
// creators the factories call, the edge every member goes through (no C++
// exception leaves a COM method) and the string and bool rules.
#pragma once

#include "tarn/CvnMixedLib.h"
#include "tarn/RecognizerComEdge.h"
#include "tarn/platform/ComObject.h"

namespace Tarn::mixed_com {

tarn::com::ComModule& Module();

HRESULT CreatePageRecognizer(IUnknown* outer, REFIID iid, void** object);
HRESULT CreatePageProfile(IUnknown* outer, REFIID iid, void** object);

using com_edge::CodeOf;
using com_edge::FromVariantBool;
using com_edge::Guarded;
using com_edge::OutString;
using com_edge::ToVariantBool;

}  // namespace Tarn::mixed_com

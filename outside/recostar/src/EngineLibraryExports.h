// How the stand-in's object registry learns the class factories of an engine
// library that it loads by short name: every such library exports these two
// functions.
#pragma once

#include <cstdint>

#include "tarn/recostar/StdApi.h"

namespace tarn::recostar_standin {

inline constexpr const char* kFactoryCountEntry = "StdApiStandInFactoryCount";
inline constexpr const char* kFactoryEntry = "StdApiStandInFactory";

// The number of factories the library offers.
using StandInFactoryCountFn = int32_t (*)();
// Factory `index` with one reference for the caller, or null.
using StandInFactoryFn = stdapi::IClassFactory* (*)(int32_t index);

}  // namespace tarn::recostar_standin

// The module of the CvnMixed2 library. Loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would: the attach step makes
// the class name that the registry compares with, so that it is destroyed
// only after the detach step; the detach step removes the profile factory
// from the host's registry, gives back a detector that is still bound and
// the string table to the host's resource manager.
#include "tarn/CvnMixedServer.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

struct Module {
  Module() { DllMain(Instance(), DLL_PROCESS_ATTACH, nullptr); }
  ~Module() { DllMain(Instance(), DLL_PROCESS_DETACH, nullptr); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  static HINSTANCE Instance() { return tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&DllMain)); }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

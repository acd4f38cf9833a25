// The module of the CvnRecoStar2 library. Loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would: the attach step makes
// the class names that the registries compare with, so that they are
// destroyed only after the detach step; the detach step removes the zone
// profile factory, then the page profile factory from the host's registries
// and the string table from the host's resource manager, so that nothing of
// an unloaded library stays registered.
#include "tarn/CvnRecoStarServer.h"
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

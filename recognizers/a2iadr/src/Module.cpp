// The module of the CvnA2iADR2 library. Loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would: the attach step makes
// the class name that the registry compares with and registers the string
// table; the detach step removes the profile factory from the host's
// registry and the string table from the resource manager.
#include "tarn/CvnA2iADRServer.h"
#include "tarn/platform/Module.h"

namespace Tarn::a2iadr {
namespace {

constexpr DWORD kAttach = 1;
constexpr DWORD kDetach = 0;

struct Module {
  Module() { DllMain(Instance(), kAttach, nullptr); }
  ~Module() { DllMain(Instance(), kDetach, nullptr); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  static HINSTANCE Instance() { return tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&DllMain)); }
};

const Module g_module;

}  // namespace
}  // namespace Tarn::a2iadr

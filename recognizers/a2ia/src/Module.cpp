// The module of the CvnA2iA2 library: loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would; the detach step gives
// back the engine wrappers (unloading their engines) and the string table.
#include "tarn/CvnA2iAServer.h"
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

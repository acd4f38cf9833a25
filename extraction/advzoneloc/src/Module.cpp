// The module of the TarnAdvZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "AdvZone", so
// that no factory of an unloaded library stays registered.
#include "tarn/AdvZoneLocFactory.h"

namespace Tarn {

void InitAdvZoneLocResources();

namespace {

struct Module {
  Module() { InitAdvZoneLocResources(); }
  ~Module() { UnregisterAdvZoneLoc(); }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

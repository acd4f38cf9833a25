// The module of the TarnA2iAZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "A2iAZone" and
// the string table, so that nothing of an unloaded library stays registered.
#include "tarn/A2iAZoneLocFactory.h"

namespace Tarn {

void InitA2iAZoneLocResources();
void ReleaseA2iAZoneLocResources();

namespace {

struct Module {
  Module() { InitA2iAZoneLocResources(); }
  ~Module() {
    UnregisterA2iAZoneLoc();
    ReleaseA2iAZoneLocResources();
  }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

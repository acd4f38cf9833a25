// The module of the TarnAdvZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "AdvZone" and
// the string table, so that nothing of an unloaded library stays registered.
#include "tarn/AdvZoneLocFactory.h"

namespace Tarn {

void InitAdvZoneLocResources();
void ReleaseAdvZoneLocResources();

namespace {

struct Module {
  Module() { InitAdvZoneLocResources(); }
  ~Module() {
    UnregisterAdvZoneLoc();
    ReleaseAdvZoneLocResources();
  }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

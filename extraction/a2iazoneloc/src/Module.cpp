// The module of the TarnA2iAZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "A2iAZone" and
// the string table, so that nothing of an unloaded library stays registered.
#include "tarn/A2iAZoneLocFactory.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

void InitA2iAZoneLocResources();
void ReleaseA2iAZoneLocResources();

TARN_LIBRARY_MODULE(InitA2iAZoneLocResources, UnregisterA2iAZoneLoc, ReleaseA2iAZoneLocResources);

}  // namespace Tarn

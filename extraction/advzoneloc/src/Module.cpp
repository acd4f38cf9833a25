// The module of the TarnAdvZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "AdvZone" and
// the string table, so that nothing of an unloaded library stays registered.
#include "tarn/AdvZoneLocFactory.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

void InitAdvZoneLocResources();
void ReleaseAdvZoneLocResources();

TARN_LIBRARY_MODULE(InitAdvZoneLocResources, UnregisterAdvZoneLoc, ReleaseAdvZoneLocResources);

}  // namespace Tarn

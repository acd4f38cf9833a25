// The module of the TarnAdvZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "AdvZone" and
// the string table, so that nothing of an unloaded library stays registered.
#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLocFactory.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_MODULE([] { AdvZoneLocTexts().Attach(); }, UnregisterAdvZoneLoc, [] { AdvZoneLocStrings().Detach(); });

}  // namespace Tarn

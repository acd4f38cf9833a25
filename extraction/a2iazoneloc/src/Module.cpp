// The module of the TarnA2iAZoneLoc library: on loading it binds the
// module's string table; on unloading it removes the factory "A2iAZone" and
// the string table, so that nothing of an unloaded library stays registered.
#include "internal/A2iAZoneLocTexts.h"
#include "tarn/A2iAZoneLocFactory.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_MODULE([] { A2iAZoneLocTexts().Attach(); }, UnregisterA2iAZoneLoc, [] { A2iAZoneLocStrings().Detach(); });

}  // namespace Tarn

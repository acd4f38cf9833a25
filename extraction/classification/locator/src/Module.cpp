// The module of the TarnClassification library: loading it makes its
// module-wide texts; unloading it removes its factory from the host's
// platform, so no factory of an unloaded library stays registered, and gives
// the texts back.
#include "internal/LocatorTexts.h"
#include "tarn/ClassificationLocator.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_MODULE(MakeLocatorStatics, UnregisterClassificationLoc, ReleaseLocatorStatics);

}  // namespace Tarn

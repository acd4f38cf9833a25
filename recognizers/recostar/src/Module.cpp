// The module of the CvnRecoStar2 library. Loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would: the attach step makes
// the class names that the registries compare with, so that they are
// destroyed only after the detach step; the detach step removes the zone
// profile factory, then the page profile factory from the host's registries
// and the string table from the host's resource manager, so that nothing of
// an unloaded library stays registered.
#include "tarn/CvnRecoStarServer.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_DLLMAIN(DllMain);

}  // namespace Tarn

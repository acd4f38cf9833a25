// The module of the CvnA2iADR2 library. Loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would: the attach step makes
// the class name that the registry compares with and registers the string
// table; the detach step removes the profile factory from the host's
// registry and the string table from the resource manager.
#include "tarn/CvnA2iADRServer.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn::a2iadr {

TARN_LIBRARY_DLLMAIN(DllMain);

}  // namespace Tarn::a2iadr

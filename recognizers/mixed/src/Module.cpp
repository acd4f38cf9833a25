// The module of the CvnMixed2 library. Loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would: the attach step makes
// the class name that the registry compares with, so that it is destroyed
// only after the detach step; the detach step removes the profile factory
// from the host's registry, gives back a detector that is still bound and
// the string table to the host's resource manager.
#include "tarn/CvnMixedServer.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_DLLMAIN(DllMain);

}  // namespace Tarn

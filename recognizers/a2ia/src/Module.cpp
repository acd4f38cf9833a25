// The module of the CvnA2iA2 library: loading and unloading it run its
// DllMain (com/src/ServerModule.cpp) as Windows would; the detach step gives
// back the engine wrappers (unloading their engines) and the string table.
#include "tarn/CvnA2iAServer.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_DLLMAIN(DllMain);

}  // namespace Tarn

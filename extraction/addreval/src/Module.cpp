// The module of the TarnAddrEval library: on loading it binds the module's
// string table and sets the method name; on unloading it takes the factory
// back from the host and then the string table, so that nothing of an
// unloaded library stays registered. Neither step can fail.
#include "internal/ModuleTexts.h"
#include "tarn/AddrEvaluatorFactory.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

TARN_LIBRARY_MODULE(
    [] {
      addreval::Strings().Attach();
      addreval::Texts();
    },
    UnregisterAddrEvaluator, [] { addreval::Strings().Detach(); });

}  // namespace Tarn

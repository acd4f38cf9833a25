// The module of the TarnAddrEval library: on loading it binds the module's
// message resources and sets the method name; on unloading it takes the
// factory back from the host, so that no factory of an unloaded library
// stays registered. Neither step can fail.
#include "internal/ModuleTexts.h"
#include "tarn/AddrEvaluatorFactory.h"

namespace Tarn {
namespace {

struct Module {
  Module() {
    addreval::Resources();
    addreval::Texts();
  }
  ~Module() {
    try {
      UnregisterAddrEvaluator();
    } catch (...) {
    }
  }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

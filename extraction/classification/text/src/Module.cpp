// The module of the TarnText library: unloading it removes its factories
// from the platforms, so no factory of an unloaded library stays registered.
#include "tarn/TextLibrary.h"

namespace Tarn {
namespace {

struct Module {
  ~Module() { DeinitTextLibrary(); }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

// The module of the TarnClassification library: unloading it removes its
// factory from the host's platform, so no factory of an unloaded library
// stays registered.
#include "tarn/ClassificationLocator.h"

namespace Tarn {
namespace {

struct Module {
  ~Module() { UnregisterClassificationLoc(); }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

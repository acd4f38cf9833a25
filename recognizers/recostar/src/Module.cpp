// The module of the CvnRecoStar2 library: on loading it binds the
// component's message resources; on unloading it removes both profile
// factories from the host's registries, so that no factory of an unloaded
// library stays registered.
#include "internal/Resources.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"

namespace Tarn {
namespace {

struct Module {
  Module() { RecoStarResources(); }
  ~Module() {
    UnregisterPageRecogProfileRecoStar();
    UnregisterZoneRecogProfileRecoStar();
  }
};

const Module g_module;

}  // namespace
}  // namespace Tarn

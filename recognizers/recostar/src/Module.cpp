// The module of the CvnRecoStar2 library. Its attach step makes the class
// names that the registries compare with, so that they are destroyed only
// after the detach step; the detach step removes both profile factories
// from the host's registries and the string table from the host's resource
// manager, so that nothing of an unloaded library stays registered. The
// string table itself is constant data, registered on first use.
#include "internal/Resources.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace Tarn {
namespace {

struct Module {
  Module() {
    PageRecogProfileRecoStar::ClassName();
    ZoneRecogProfileRecoStar::ClassName();
  }
  ~Module() {
    UnregisterPageRecogProfileRecoStar();
    UnregisterZoneRecogProfileRecoStar();
    ReleaseRecoStarResources();
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
};

const Module g_module;

}  // namespace
}  // namespace Tarn

// The DPI correction module CDPICorr; see GeometryModules.h.
#include "pageprep/AttributeStore.h"
#include "pageprep/DpiSquare.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Timing.h"

namespace CDPICorr {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  return read_module_switch(bag, "CDPICorr.Enable", enabled);
}

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CDPICorr.rql", GetRqlEnableFromAttributeStore, [bag]() {
    // Square pixels already: no result, the stored image stays.
    return transform_current_image(bag, [](const image_record& image, image_record* out) {
      return image.x_dpi == image.y_dpi ? 0 : square_image_dpi(image, out);
    });
  });
}

}  // namespace CDPICorr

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
  module_timing_start(bag);
  auto finish = [bag](int32_t result) {
    module_timing_stop(bag, "CDPICorr.rql", 0);
    return result;
  };
  int32_t enabled = 0;
  int32_t r = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r < 0) return finish(r);
  if (enabled != 1) return finish(0);
  int32_t image_bag = kFrontImageBag;
  image_record image{};
  r = read_current_image(bag, &image_bag, &image);
  if (r < 0) return finish(r);
  if (r != kAttributeFound || image.x_dpi == image.y_dpi) return finish(0);
  image_record result{};
  init_image_record(&result);
  r = square_image_dpi(image, &result);
  if (r < 0) {
    free_image_record(&result);
    return finish(map_module_error(r));
  }
  return finish(store_module_result(image_bag, &result));
}

}  // namespace CDPICorr

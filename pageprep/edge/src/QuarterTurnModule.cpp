// The quarter-turn module CRotate; see GeometryModules.h.
#include "pageprep/AttributeStore.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/Timing.h"

int32_t rotate_page_quarter_turns(int32_t turns, image_record image, image_record* result) {
  init_image_record(result);
  return rotate_image_quarter_turns(image, result, turns);
}

namespace CRotate {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  return read_module_switch(bag, "CRotate.Enable", enabled);
}

int32_t Rql_LoadSettings(int32_t bag, int32_t* turns) {
  *turns = 0;
  int32_t front = 1;
  int32_t r = get_attribute_int(bag, kFrontCurrentKey, kAttributeValue, &front);
  if (r < 0) return r;
  r = get_attribute_int(bag, front == 1 ? "DetectOrientation.Found.Front" : "DetectOrientation.Found.back",
                        kAttributeValue, turns);
  return r < 0 ? r : 0;
}

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  auto finish = [bag](int32_t result) {
    module_timing_stop(bag, "CRotate.rql", 0);
    return result;
  };
  int32_t enabled = 0;
  int32_t r = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r < 0) return finish(r);
  if (enabled != 1) return finish(0);
  int32_t turns = 0;
  r = Rql_LoadSettings(bag, &turns);
  if (r < 0) return finish(r);
  int32_t image_bag = kFrontImageBag;
  image_record image{};
  r = read_current_image(bag, &image_bag, &image);
  if (r < 0) return finish(r);
  if (r != kAttributeFound) return finish(0);
  image_record result{};
  r = rotate_page_quarter_turns(turns, image, &result);
  if (r < 0) {
    free_image_record(&result);
    return finish(map_module_error(r));
  }
  return finish(store_module_result(image_bag, &result));
}

}  // namespace CRotate

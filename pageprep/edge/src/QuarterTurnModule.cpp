// The quarter-turn module CRotate; see GeometryModules.h.
#include "pageprep/AttributeStore.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/QuarterTurn.h"
#include "pageprep/Timing.h"

// Turns a page image by the number of quarter turns stored in the attribute store for the page
// side in use. Rql_ProcessProc gives run_geometry_module the enable check and a callback that
// loads the turns and then transforms the current image through rotate_page_quarter_turns. A
// failed load returns its code before the transform is started.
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
  // Any value of front other than 1 selects the back side's key.
  r = get_attribute_int(bag, front == 1 ? "DetectOrientation.Found.Front" : "DetectOrientation.Found.back",
                        kAttributeValue, turns);
  // Positive lookup codes count as success and become 0.
  return r < 0 ? r : 0;
}

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CRotate.rql", GetRqlEnableFromAttributeStore, [bag]() {
    int32_t turns = 0;
    const int32_t r = Rql_LoadSettings(bag, &turns);
    if (r < 0) return r;
    return transform_current_image(bag, [turns](const image_record& image, image_record* out) {
      return rotate_page_quarter_turns(turns, image, out);
    });
  });
}

}  // namespace CRotate

// The despeckle module; see SmallDotRemoval.h.
#include "pageprep/SmallDotRemoval.h"

#include <algorithm>

#include "pageprep/AttributeStore.h"
#include "pageprep/BitonalCleanup.h"
#include "pageprep/Components.h"
#include "pageprep/ImageComponents.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Timing.h"

// Clears small black components from a 1-bit page and connects that step to the attribute store.
// Control runs from Rql_ProcessProc through the switch check, the settings and the image lookup to
// despeckle_image, which filters out unsuitable input before remove_specks picks a method by size.
// Negative codes travel back up, and each step runs only if the one before it succeeded.
int32_t remove_specks(image_record* image, int32_t size, int32_t eight_connected) {
  if (size == 1) {
    remove_isolated_pixels(image, eight_connected, nullptr);
    return 0;
  }
  if (size == 2) {
    remove_two_pixel_specks(image, eight_connected, nullptr);
    return 0;
  }
  ImageComponents parts;
  int32_t r = parts.build(*image, true, eight_connected);
  // A failed build skips the loop, and a failed clear ends it at that component.
  for (int32_t i = 0; r >= 0 && i < parts.count(); ++i) {
    const component_record& c = parts[i];
    // Bounds are inclusive, hence the + 1: columns 10 to 12 make 3 and fit size 3, while 10 to 13
    // make 4 and stay. Widening first keeps the subtraction from overflowing 32 bits.
    if (int64_t{c.max_x} - c.min_x + 1 <= size && int64_t{c.max_y} - c.min_y + 1 <= size)
      r = set_component_bits(c, image, 0, 0);
  }
  return r < 0 ? r : 0;
}

int32_t despeckle_image(int32_t size, image_record* image) {
  // Sizes below 1 must stop here, since remove_specks would send them on to the component path.
  if (image == nullptr || image->rows == nullptr || image->bits_per_pixel != 1 || size < 1) return 0;
  return remove_specks(image, size, 1);
}

namespace CDespeck {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  // Preset to the default, which stands when the key is not set.
  int32_t module_switch = 1;
  if ((r = get_attribute_int(image_bag, "CDespeck.Enable", kAttributeValue, &module_switch)) < 0) return r;
  if (module_switch != 1) return 0;
  int32_t despeckle = 0;
  if ((r = get_attribute_int(image_bag, "Despeckle_enable_despeckle", kAttributeValue, &despeckle)) < 0) return r;
  *enabled = despeckle == 1 ? 1 : 0;
  return 0;
}

int32_t Rql_LoadSettings(int32_t image_bag, int32_t* size) {
  int32_t width = 1, height = 1;
  int32_t r = get_attribute_int(image_bag, "Despeckle.speckle_width", kAttributeValue, &width);
  if (r >= 0) r = get_attribute_int(image_bag, "Despeckle.speckle_height", kAttributeValue, &height);
  if (r < 0) return r;
  *size = std::max(width, height);
  return 0;
}

namespace {

int32_t despeckle_side(int32_t bag) {
  int32_t enabled = 0;
  int32_t r = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r >= 0 && enabled == 1) {
    int32_t image_bag = kFrontImageBag;
    int32_t size = 1;
    image_record image;
    init_image_record(&image);
    r = get_current_image_bag(bag, 1, &image_bag);
    if (r >= 0) r = Rql_LoadSettings(image_bag, &size);
    if (r >= 0) r = get_image_attribute(image_bag, kImageKey, &image);
    // Nothing is written back afterwards, so the edits must reach the stored page through the
    // record's rows.
    if (r >= 0) r = map_module_error(despeckle_image(size, &image));
  }
  return r < 0 ? r : 0;
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t r = 0;
  // Whatever is thrown becomes an error code here, so the timing stop below still runs.
  try {
    r = despeckle_side(bag);
  } catch (...) {
    r = map_module_error(kPpNoMemory);
  }
  module_timing_stop(bag, "CDespeck.rql", 0);
  return r;
}

}  // namespace CDespeck

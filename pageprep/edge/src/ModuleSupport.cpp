// What the geometry modules share; see GeometryModules.h.
#include "pageprep/AttributeStore.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"

// Both outputs get defined values before the first lookup, so an early error return leaves the
// front bag and an initialised record.
int32_t read_current_image(int32_t bag, int32_t* image_bag, image_record* image) {
  *image_bag = kFrontImageBag;
  init_image_record(image);
  const int32_t r = get_current_image_bag(bag, 1, image_bag);
  if (r < 0) return r;
  return get_image_attribute(*image_bag, kImageKey, image);
}

int32_t store_module_result(int32_t image_bag, image_record* result) {
  // A result without pixels or a row table is not stored, and that counts as success.
  if (result->pixels == nullptr || result->rows == nullptr) return 0;
  const int32_t r = put_image_attribute(image_bag, kImageKey, result);
  if (r < 0) {
    // A failed put frees the record here, so the caller must not free it again.
    free_image_record(result);
    return r;
  }
  return 0;
}

int32_t read_module_switch(int32_t bag, const char* key, int32_t* enabled) {
  int32_t image_bag = kFrontImageBag;
  const int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  *enabled = 1;
  const int32_t read = get_attribute_int(image_bag, key, kAttributeValue, enabled);
  return read < 0 ? read : 0;
}

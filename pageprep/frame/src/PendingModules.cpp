// Entries of the page modules whose algorithms are not built yet. Each keeps
// the common entry shape (timing, enable check, current image bag, reading
// "Image") and leaves the image as it is, so that a sheet runs through the
// whole pipeline and comes back unchanged. The enable checks read each
// module's main switch as its own settings name it. A module's own
// implementation replaces its lines here.
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Timing.h"

namespace {

int32_t read_switch(int32_t image_bag, const char* key, int32_t preset) {
  int32_t value = preset;
  get_attribute_int(image_bag, key, kAttributeValue, &value);
  return value;
}

using enable_check_fn = bool (*)(int32_t image_bag);

int32_t run_pending_module(int32_t bag, const char* timing_id, enable_check_fn enabled) {
  module_timing_start(bag);
  int32_t result = kPpOk;
  int32_t image_bag = kFrontImageBag;
  get_current_image_bag(bag, 1, &image_bag);
  if (enabled(image_bag)) {
    image_record image;
    init_image_record(&image);
    const int32_t read = get_image_attribute(image_bag, kImageKey, &image);
    if (read < 0) result = read;
  }
  module_timing_stop(bag, timing_id, 0);
  return result;
}

bool switch_on(int32_t image_bag, const char* key, int32_t preset) {
  return read_switch(image_bag, key, preset) == 1;
}

}  // namespace

namespace CHealth {
int32_t Rql_ProcessProc(int32_t bag) {
  return run_pending_module(bag, "CHealth.rql", [](int32_t b) { return switch_on(b, "CHealth.Enable", 0); });
}
}  // namespace CHealth

namespace CBlkPage {
int32_t Rql_ProcessProc(int32_t bag) {
  return run_pending_module(bag, "CBlkPage.rql", [](int32_t b) {
    return switch_on(b, "Nivra.Blank.Page.Deletion.Enable", 0) ||
           switch_on(b, "Nivra.Blank.Page.Detect.Only", 0);
  });
}
}  // namespace CBlkPage

namespace CSBkgDet {
int32_t Rql_ProcessProc(int32_t bag) {
  return run_pending_module(bag, "CSBkgDet.rql", [](int32_t b) { return switch_on(b, "CSBkgFil.Enable", 0); });
}
}  // namespace CSBkgDet

namespace CSBkgFil {
int32_t Rql_ProcessProc(int32_t bag) {
  return run_pending_module(bag, "CSBkgFil.rql", [](int32_t b) { return switch_on(b, "CSBkgFil.Enable", 0); });
}
}  // namespace CSBkgFil

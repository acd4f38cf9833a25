// The small geometry modules of the page pipeline, each one entry of
// ModuleEntries.h with its enable check and settings reader:
//   CDPICorr  makes the pixels square (second module): the axis of the lower
//             resolution is stretched until both equal the higher one.
//   CRotate   turns the current side by the quarter turns that the
//             operations text or the orientation detection asked for
//             ("DetectOrientation.Found.Front" / ".back" of the job bag).
// The border crop and the front/back merge have their own headers.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Timing.h"

namespace CDPICorr {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
}  // namespace CDPICorr

namespace CRotate {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
// The quarter turns asked for the current side (counter-clockwise), 0 when
// none were.
int32_t Rql_LoadSettings(int32_t bag, int32_t* turns);
}  // namespace CRotate

// Clears the result and turns the image by `turns` quarter turns; -9 for a
// count outside 0..3.
int32_t rotate_page_quarter_turns(int32_t turns, image_record image, image_record* result);

// Shared by the geometry modules: reads "Image" of the current side's image
// bag into *image (0 found, 2 not there) and names the bag.
int32_t read_current_image(int32_t bag, int32_t* image_bag, image_record* image);
// Puts a module's new "Image"; the store takes the blocks over, a refused
// put frees them. An empty result leaves the stored image as it was.
int32_t store_module_result(int32_t image_bag, image_record* result);
// The module's switch read from the current side's image bag, preset 1.
int32_t read_module_switch(int32_t bag, const char* key, int32_t* enabled);

// The frame of a geometry module entry: module timing around the whole run
// (stopped with `timing_id`), the enable check (a negative result is
// returned; anything but 1 ends the run with 0), then the work; a failed
// allocation inside it ends the run with the code for lack of memory.
template <typename Work>
int32_t run_geometry_module(int32_t bag, const char* timing_id, int32_t (*enable)(int32_t bag, int32_t* enabled),
                            Work work) {
  module_timing_start(bag);
  int32_t enabled = 0;
  int32_t result = enable(bag, &enabled);
  // No exception leaves a module: the entry point is a C function.
  try {
    if (result >= 0) result = enabled == 1 ? work() : 0;
  } catch (...) {
    result = map_module_error(kPpNoMemory);
  }
  module_timing_stop(bag, timing_id, 0);
  return result;
}

// Reads "Image" of the current side, turns it into a new image with
// `transform` (image, result) and stores that. A missing image or an empty
// result leaves the stored image; a negative transform result frees the
// result and is returned as the module result code.
template <typename Transform>
int32_t transform_current_image(int32_t bag, Transform transform) {
  int32_t image_bag = 0;
  image_record image{};
  int32_t result = read_current_image(bag, &image_bag, &image);
  if (result < 0) return result;
  if (result != 0) return 0;
  image_record out{};
  result = transform(image, &out);
  if (result < 0) {
    free_image_record(&out);
    return map_module_error(result);
  }
  return store_module_result(image_bag, &out);
}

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

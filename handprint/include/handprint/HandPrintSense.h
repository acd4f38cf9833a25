// HandPrintSense: finds hand print on a bitonal page. The three exported
// functions are the library's whole surface; see src/Detector.h for the
// stages.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

#if defined(HANDPRINTSENSE_BUILD)
#define HANDPRINTSENSE_API __attribute__((visibility("default")))
#else
#define HANDPRINTSENSE_API
#endif

extern "C" {

struct hand_print_region {
  int32_t left, top, right, bottom;  // inclusive box in the page
  int32_t score;                     // 0 or 100
};
static_assert(sizeof(hand_print_region) == 20);

// Sets the parameters and loads the two built-in models. 0, or -1 when a
// model cannot be loaded.
HANDPRINTSENSE_API int32_t Hand_Print_Sense_Init(const char* text);

// Detects hand print on `page` (1 bit per pixel). Any pointer may be null,
// except that `region_count` (capacity in, count out) must be given with
// `regions`. Result 0, -1 (memory), -9 (bad mask or page) or -100
// (an exception inside the detection).
HANDPRINTSENSE_API int32_t Hand_Print_Sense(image_record page, int32_t mode, int32_t* hand_percent,
                                            hand_print_region* regions, int32_t* region_count,
                                            image_record* flagged_hand_mask,
                                            image_record* hand_mask, image_record* machine_mask);

// Releases the models; a later Hand_Print_Sense loads them again.
HANDPRINTSENSE_API void Hand_Print_Sense_Shutdown(void);

}  // extern "C"

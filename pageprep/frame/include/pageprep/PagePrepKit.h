// PagePrepKit: the page-image processing library. A caller processes one
// scanned sheet (a front image and an optional back image) per call of
// page_prep_kit, saying what to do in a short operations text of flags:
//
//   "_DoCropCorrection_", "_DoSkewCorrectionPage_", "_DoSkewCorrectionAlt_",
//   "_DoHealthAnalysis_", "_DoColorDetection_", "_DoBinarization_",
//   "_DoBorderCrop_", "_DoBlankPageDetection_", "_DoScannerBkgFill_",
//   "_DoContourCleaning_", "_DoHoleFill_", "_Do90DegreeRotation_<n>" (n 0..3
//   quarter turns, 4 automatic), "_DoBleach", "_DoMergeFrontBack_", and any
//   number of "_LoadSettingsFile_<item>" where the item is a ".ini" bag text
//   file, an ".xml" settings file or one <PropertyName="key" Value="value">.
//
// Warnings (and the health summary) are appended to the caller's message
// buffer, never beyond its size. Output records receive new blocks, which
// the caller frees with release_page_prep_kit_image. One call at a time per
// process: the library keeps its state in static memory.
//
// Result: 0 success; -9 for a rotation number outside 0..4 or an input
// record that cannot be read; -1 lack of memory; otherwise the negative
// result code of the first module that failed. No C++ exception leaves the
// four functions: one that reaches an entry point gives -1 when it is a lack
// of memory and -9 otherwise.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "tarn/platform/Export.h"

TARN_C_EXPORT int32_t init_page_prep_kit(void* unused);
TARN_C_EXPORT int32_t page_prep_kit(const char* operations, char* message_buffer, int32_t message_size,
                                    const image_record* front_in, image_record* front_out, void* unused_1,
                                    const image_record* back_in, image_record* back_out, void* unused_2);
TARN_C_EXPORT void release_page_prep_kit_image(image_record* image);
TARN_C_EXPORT void shutdown_page_prep_kit(void);

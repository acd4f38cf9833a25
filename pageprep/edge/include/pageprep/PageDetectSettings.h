// The pieces of the page-detection settings loader that the module and the
// tests use: the side/colour lookup of one setting, the threshold-group
// normalisation and the decision whether the scanner has already deskewed
// and cropped the page.
#pragma once

#include <cstdint>

#include "pageprep/page_detect_settings.h"

// The side/colour lookup of one "CSkewDetect." key in `bag`: tries
// "CSkewDetect.<side>.<colour>.<name>", "CSkewDetect.<side>.<name>",
// "CSkewDetect.<colour>.<name>", then the key itself. Returns 0 when found
// (destination written), 2 when not (destination kept), or a negative store
// result. Keys without the prefix are not looked up (2).
int32_t read_side_setting_int(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                              int32_t* value);
int32_t read_side_setting_byte(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                               uint8_t* value);
int32_t read_side_setting_double(int32_t bag, int32_t is_front, int32_t is_color, const char* key,
                                 const char* field, double* value);

// A seven-byte group: threshold T, low blue/green/red, high blue/green/red.
// Orders each low/high pair, then brings the ranges to T's side of 128 (T
// of exactly 128 is decided by the green range).
void normalize_bkg_thresholds(uint8_t* group);

namespace CSkwDet {
// Reads the scanner's own deskew and crop flags from the current image bag:
// *skip 1 when the scanner deskewed and cropped (or in very-long-document
// mode), *deskew_done 1 when it deskewed without cropping. Returns 0 or a
// negative store result.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* deskew_done, int32_t* skip);
}  // namespace CSkwDet

// The pieces of the page-detection settings loader that the module and the
// tests use: the side/colour lookup of one setting, the threshold-group
// normalisation and the decision whether the scanner has already deskewed
// and cropped the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pageprep/SettingsTable.h"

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

// Adds every key the page-detection settings loaders read (their own, the
// operator's requests and the scanner's completion flags), in reading order.
// A key may come twice where two fields read it.
void append_page_detect_setting_infos(std::vector<pageprep::SettingInfo>* out);
// A side or colour form of a "CSkewDetect." key ("CSkewDetect.front.gray.X",
// "CSkewDetect.back.X", "CSkewDetect.color.X") as the key the tables list
// ("CSkewDetect.X"); any other key unchanged.
std::string page_detect_base_key(std::string_view key);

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

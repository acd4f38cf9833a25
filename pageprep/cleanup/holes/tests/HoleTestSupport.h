// Test helper: the side search of one page over the whole image.
#pragma once

#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/PunchHoles.h"

namespace pageprep::testing {

// What the side search found on a page: its result code, the conversion
// threshold it chose and its records.
struct SideHoles {
  int32_t result = 0;
  uint8_t threshold = 0;
  std::vector<punch_hole_record> records;
};

// The side search with the default settings over the whole image, against a
// backing of `backing` (0 where the page gives no level).
inline SideHoles detect_whole_side(const image_record& page, uint8_t backing = 0) {
  uint8_t background[3] = {backing, backing, backing};
  punch_hole_record records[kMaxHoles];
  int32_t count = 0;
  SideHoles out;
  out.result = detect_side_holes(page, whole_image_quad(page), punch_hole_settings{}, background, &out.threshold,
                                 records, &count, kMaxHoles);
  out.records.assign(records, records + (out.result == 0 ? count : 0));
  return out;
}

}  // namespace pageprep::testing

// Fuzzes the punch-hole records and detection.
//
// Byte 0 chooses the mode. Mode even: bytes 1-4 are the stored count
// (little-endian), the rest the stored "CHoleDet.Holes_Info.Struct"
// buffer; the records read back are filled into a small grey, colour or
// 1-bit page (byte 0 bits 1-2), with a fuzzed outline from the records
// themselves. Mode odd: byte 1 the format and resolution, bytes 2-3 width
// and height (1..160), bytes 4-19 the outline corners (signed bytes times
// 2 around the image corners), bytes 20-23 settings nudges, the rest the
// pixels (repeated); the detection runs and its holes are filled.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PunchHoles.h"

namespace {

constexpr int32_t kFormats[4][2] = {{8, 1}, {24, 3}, {1, 1}, {8, 1}};

bool make_page(image_record* page, int32_t format, int32_t w, int32_t h, int32_t dpi, const uint8_t* pixels,
               size_t n) {
  init_image_record(page);
  if (alloc_image(page, kFormats[format][0], kFormats[format][1], w, h, dpi, dpi, 0, 1) != 0) return false;
  size_t k = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < page->bytes_per_row; ++x) page->rows[y][x] = n > 0 ? pixels[k++ % n] : 255;
  return true;
}

void fuzz_records(const uint8_t* data, size_t size) {
  if (size < 5) return;
  clear_attribute_store();
  int32_t count = 0;
  std::memcpy(&count, data + 1, 4);
  put_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, count);
  put_attribute_buffer(kFrontSideBag, "CHoleDet.Holes_Info.Struct", kAttributeValue, data + 5,
                       static_cast<int32_t>(size - 5));
  punch_hole_results results;
  if (CHoleDet::Rql_LoadResults(kFrontSideBag, &results) != 0) return;
  image_record page;
  const int32_t format = (data[0] >> 1) & 3;
  if (!make_page(&page, format, 97, 83, 50 + (data[0] >> 3) * 20, data + 5, size - 5)) return;
  page_quad quad = whole_image_quad(page);
  if (results.holes_found > 0) {
    const punch_hole_record& h = results.holes[0];
    quad.tl = {static_cast<double>(h.x0 % 400), static_cast<double>(h.y0 % 400)};
    quad.br = {static_cast<double>(h.x1 % 400), static_cast<double>(h.y1 % 400)};
  }
  punch_fill_settings s;
  s.Smooth_Dist = data[0] & 0x80 ? 0 : 3;
  fill_holes(page, s, results.holes_found, results.holes, quad, &page);
  free_image_record(&page);
  clear_attribute_store();
}

void fuzz_detection(const uint8_t* data, size_t size) {
  if (size < 24) return;
  const int32_t format = data[1] & 3;
  static constexpr int32_t kDpis[8] = {60, 75, 100, 150, 200, 300, 450, 600};
  const int32_t dpi = kDpis[(data[1] >> 2) & 7];
  const int32_t w = 1 + data[2] % 160, h = 1 + data[3] % 160;
  image_record page;
  if (!make_page(&page, format, w, h, dpi, data + 24, size - 24)) return;
  page_quad quad = whole_image_quad(page);
  quad_point* corners[4] = {&quad.tl, &quad.tr, &quad.bl, &quad.br};
  for (int i = 0; i < 4; ++i) {
    corners[i]->x += 2.0 * static_cast<int8_t>(data[4 + 4 * i]);
    corners[i]->y += 2.0 * static_cast<int8_t>(data[5 + 4 * i]);
  }
  punch_hole_settings s;
  s.Step_In = data[20] % 64;
  s.Max_Hole_Diameter = 20 + data[21];
  s.Margin = data[22] % 40;
  s.Find_Columns_Of_Holes = data[23] & 1;
  s.Skip = data[23] >> 5;
  uint8_t background[3] = {data[6], data[7], data[8]};
  uint8_t threshold = 0;
  std::vector<punch_hole_record> records(kMaxHoles);
  int32_t count = 0;
  if (detect_side_holes(page, quad, s, background, &threshold, records.data(), &count, kMaxHoles) >= 0)
    fill_holes(page, punch_fill_settings{}, count, records.data(), quad, &page);
  free_image_record(&page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 40000) return 0;
  if ((data[0] & 1) == 0) fuzz_records(data, size);
  else fuzz_detection(data, size);
  return 0;
}

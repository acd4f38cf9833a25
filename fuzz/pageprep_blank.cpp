// Fuzzes the blank-page tests.
//
// Byte 0: bits 0-1 the format of both sides (grey, colour, 1-bit, grey
// front with colour back), bits 2-4 the resolution, bit 5 the hole flag,
// bit 6 ignore corners, bit 7 the sensitivity extreme (0 or 255 instead of
// 128). Bytes 1-4: widths and heights of the two sides (1..128). Bytes
// 5-36: the two quads' corners as signed bytes around the image corners.
// Bytes 37-40: settings nudges (step-in, run, bleed radius, block size).
// Byte 41: the hole count (0..7), then that many 64-byte stored hole
// records read back through the module's reader; the rest are the pixels
// of both sides (repeated). The single-side test runs on copies of both
// sides and the bleed-through check on the pair.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/BlankPages.h"
#include "pageprep/ImageRecord.h"

namespace {

constexpr int32_t kHeader = 42;

bool make_page(image_record* page, int32_t bits, int32_t w, int32_t h, int32_t dpi, const uint8_t* pixels, size_t n,
               size_t offset) {
  init_image_record(page);
  if (alloc_image(page, bits, bits == 24 ? 3 : 1, w, h, dpi, dpi, 0, 1) != 0) return false;
  size_t k = offset;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < page->bytes_per_row; ++x) page->rows[y][x] = n > 0 ? pixels[k++ % n] : 255;
  return true;
}

page_quad fuzzed_quad(const image_record& page, const uint8_t* d) {
  page_quad q{};
  q.found = 1;
  const double w = page.width - 1, h = page.height - 1;
  q.tl = {0.5 * static_cast<int8_t>(d[0]), 0.5 * static_cast<int8_t>(d[1])};
  q.tr = {w + 0.5 * static_cast<int8_t>(d[2]), 0.5 * static_cast<int8_t>(d[3])};
  q.bl = {0.5 * static_cast<int8_t>(d[4]), h + 0.5 * static_cast<int8_t>(d[5])};
  q.br = {w + 0.5 * static_cast<int8_t>(d[6]), h + 0.5 * static_cast<int8_t>(d[7])};
  if (d[8] & 1) q.tl.y = q.bl.y;  // out of order now and then
  q.lms_tl = q.tl;
  q.lms_tr = q.tr;
  q.lms_bl = q.bl;
  q.lms_br = q.br;
  return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > 200000) return 0;
  static constexpr int32_t kDpis[8] = {1, 2, 50, 75, 100, 150, 200, 300};
  static constexpr int32_t kBits[4][2] = {{8, 8}, {24, 24}, {1, 1}, {8, 24}};
  const int32_t format = data[0] & 3;
  const int32_t dpi = kDpis[(data[0] >> 2) & 7];
  blank_page_settings s;
  s.holes = (data[0] >> 5) & 1;
  s.ignore_corners = (data[0] >> 6) & 1;
  if (data[0] & 0x80) {
    s.edge_limit = data[1] & 1 ? 30 : 200;
    s.black_limit = data[1] & 1 ? 180 : 1558;
  }
  s.step_in = static_cast<int8_t>(data[37]);
  s.run = data[38] % 8;
  s.bt_radius = data[39] % 16;
  s.block_width = 1 + data[40] % 64;
  s.block_height = 1 + (data[40] >> 2) % 200;

  clear_attribute_store();
  const int32_t holes_wanted = data[41] % 8;
  size_t offset = kHeader;
  const size_t hole_bytes = std::min<size_t>(size - offset, static_cast<size_t>(holes_wanted) * 64);
  put_attribute_int(kFrontSideBag, "CHoleDet.Num_Holes_Found.Int", kAttributeValue, holes_wanted);
  put_attribute_buffer(kFrontSideBag, "CHoleDet.Holes_Info.Struct", kAttributeValue, data + offset,
                       static_cast<int32_t>(hole_bytes));
  offset += hole_bytes;
  static punch_hole_results holes1, holes2;
  if (CHoleDet::Rql_LoadResults(kFrontSideBag, &holes1) != 0) return 0;
  holes2 = holes1;

  image_record a, b;
  const uint8_t* pixels = data + offset;
  const size_t n = size - offset;
  if (!make_page(&a, kBits[format][0], 1 + data[1] % 128, 1 + data[2] % 128, dpi, pixels, n, 0)) return 0;
  if (!make_page(&b, kBits[format][1], 1 + data[3] % 128, 1 + data[4] % 128, dpi, pixels, n, 7)) {
    free_image_record(&a);
    return 0;
  }
  const page_quad qa = fuzzed_quad(a, data + 5), qb = fuzzed_quad(b, data + 21);
  image_record ca, cb;
  init_image_record(&ca);
  init_image_record(&cb);
  const uint8_t median[3] = {data[9], data[10], data[11]};
  int32_t v1 = 0, v2 = 0;
  if (clone_image(a, &ca) == 0 && clone_image(b, &cb) == 0) {
    test_side_blank(s, &ca, qa, holes1.holes_found, holes1.holes, median, &v1);
    test_side_blank(s, &cb, qb, holes2.holes_found, holes2.holes, median, &v2);
    check_bleed_through(s, ca, median, qa, holes1.holes_found, holes1.holes, cb, median, qb, holes2.holes_found,
                        holes2.holes, &v1, &v2);
  }
  free_image_record(&ca);
  free_image_record(&cb);
  free_image_record(&a);
  free_image_record(&b);
  clear_attribute_store();
  return 0;
}

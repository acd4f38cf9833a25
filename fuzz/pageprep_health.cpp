// Fuzzes the health-target analysis and the scanner-background detection
// and fill.
//
// Byte 0: bit 0 the part (0 health target, 1 scanner background), bits 1-2
// the page format (gray, colour, 1-bit, gray), bits 3-5 the resolution.
// Bytes 1-2: width and height (16 + byte). Byte 3: the threshold handed to
// the page analysis; for the scanner background, bit 7 set gives a gamma
// table of the next 256 bytes, else one of (byte 3 & 127) bytes. Bytes 4-5:
// the length of the settings text that follows (inline property items such
// as <PropertyName="CHealth.Delta.Int" Value="3">, put into the job bag).
// The rest are the pixels, repeated over the page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/HealthTarget.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ScannerBackground.h"
#include "pageprep/SettingsFiles.h"

namespace {

constexpr int32_t kFormats[4][2] = {{8, 1}, {24, 3}, {1, 1}, {8, 1}};
constexpr int32_t kDpis[8] = {1, 50, 100, 150, 200, 300, 400, 600};

void load_settings_text(const char* text) {
  const char* cursor = text;
  while (cursor != nullptr && *cursor != 0) {
    const char* before = cursor;
    parse_property_item(kJobBag, &cursor);
    if (cursor == before) ++cursor;
  }
}

void fuzz_health(const image_record& page, uint8_t threshold, const uint8_t* runs, size_t runs_size) {
  health_settings s;
  if (CHealth::Rql_LoadSettings(kFrontImageBag, &s) < 0) return;
  health_results results;
  CHealth::InitResults(&results);
  analyze_health_target_sides(1, s, page, &results, s, page, &results);
  // The later steps straight away, as if the top barcode had been read.
  CHealth::InitResults(&results);
  analyze_health_target(s, page, &results, threshold, threshold & 1 ? s.portrait_text : s.landscape_text);
  // The decoder on raw run widths.
  std::vector<int32_t> bars, spaces;
  for (size_t k = 0; k + 1 < runs_size && bars.size() < 400; k += 2) {
    bars.push_back(runs[k] % 40);
    spaces.push_back(runs[k + 1] % 40);
  }
  int32_t found = 0, start = 0;
  char text[kHealthTextBytes];
  decode_code39_runs(bars.data(), spaces.data(), static_cast<int32_t>(bars.size()), &found, text, threshold % 8,
                     &start);
}

void fuzz_background(image_record* page, uint8_t gamma_byte, const uint8_t* rest, size_t rest_size) {
  const size_t gamma_size = gamma_byte & 0x80 ? 256 : gamma_byte & 0x7F;
  if (gamma_size <= rest_size) put_attribute_buffer(kJobBag, "Gamma.lut", kAttributeValue, rest, static_cast<int32_t>(gamma_size));
  put_attribute_int(kJobBag, "CSBkgFil.Enable", kAttributeValue, 1);
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  if (put_image_attribute(kFrontImageBag, kImageKey, page) != 0) return;
  put_attribute_int(kFrontImageBag, kInvertedBitonalKey, kAttributeValue, 1);
  init_image_record(page);  // the store holds the pixels now
  CSBkgDet::Rql_ProcessProc(kJobBag);
  CSBkgFil::Rql_ProcessProc(kJobBag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  clear_attribute_store();
  const int32_t format = (data[0] >> 1) & 3;
  const int32_t dpi = kDpis[(data[0] >> 3) & 7];
  const int32_t w = 16 + data[1], h = 16 + data[2];
  const size_t text_size = std::min<size_t>(size - 6, data[4] | (size_t{data[5]} << 8));
  const std::string text(reinterpret_cast<const char*>(data + 6), text_size);
  load_settings_text(text.c_str());
  const uint8_t* pixels = data + 6 + text_size;
  const size_t pixel_count = size - 6 - text_size;
  image_record page;
  init_image_record(&page);
  if (alloc_image(&page, kFormats[format][0], kFormats[format][1], w, h, dpi, dpi, 0, 1) != 0) return 0;
  size_t k = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < page.bytes_per_row; ++x) page.rows[y][x] = pixel_count > 0 ? pixels[k++ % pixel_count] : 255;
  if ((data[0] & 1) == 0) fuzz_health(page, data[3], pixels, pixel_count);
  else fuzz_background(&page, data[3], pixels, pixel_count);
  free_image_record(&page);
  clear_attribute_store();
  return 0;
}

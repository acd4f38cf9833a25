// A hand-print detector of the tests' own, under the detector's file name
// and exports, so that the engine's tests choose what the detection gives.
// The file named by TARN_HANDPRINT_SCRIPT holds one statement a line:
//   init <code>                 the result of Hand_Print_Sense_Init (default 0)
//   result <code>               the result of Hand_Print_Sense (default 0)
//   percent <n>                 the percentage written (default 0)
//   region <l> <t> <r> <b> <s>  a region; its ink is drawn into the hand mask
//                               (score 100: into the flagged mask)
// Without a script the detection finds nothing. Every call appends a line
// "init", "detect <width> <height> <masks given>" or "shutdown" to the file
// named by TARN_HANDPRINT_RECORD, when it is set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "handprint/HandPrintSense.h"

namespace {

struct Script {
  int32_t init = 0;
  int32_t result = 0;
  int32_t percent = 0;
  std::vector<hand_print_region> regions;
};

Script Read() {
  Script s;
  const char* path = std::getenv("TARN_HANDPRINT_SCRIPT");
  if (path == nullptr) return s;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "init") words >> s.init;
    else if (what == "result") words >> s.result;
    else if (what == "percent") words >> s.percent;
    else if (what == "region") {
      hand_print_region r{};
      words >> r.left >> r.top >> r.right >> r.bottom >> r.score;
      s.regions.push_back(r);
    }
  }
  return s;
}

void Record(const std::string& line) {
  const char* path = std::getenv("TARN_HANDPRINT_RECORD");
  if (path == nullptr) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

bool Ink(const image_record& page, int32_t x, int32_t y) {
  return (page.rows[y][x / 8] & (0x80u >> (x % 8))) == 0;
}

void Clear(image_record* mask) {
  for (int32_t y = 0; y < mask->height; ++y)
    for (int32_t i = 0; i < mask->bytes_per_row; ++i) mask->rows[y][i] = 0xFF;
}

}  // namespace

extern "C" {

HANDPRINTSENSE_API int32_t Hand_Print_Sense_Init(const char*) {
  Record("init");
  return Read().init;
}

HANDPRINTSENSE_API int32_t Hand_Print_Sense(image_record page, int32_t, int32_t* hand_percent,
                                            hand_print_region* regions, int32_t* region_count,
                                            image_record* flagged_hand_mask, image_record* hand_mask,
                                            image_record* machine_mask) {
  Record("detect " + std::to_string(page.width) + " " + std::to_string(page.height) + " " +
         std::to_string((flagged_hand_mask != nullptr) + (hand_mask != nullptr) + (machine_mask != nullptr)));
  const Script s = Read();
  if (s.result != 0) return s.result;
  if (hand_percent != nullptr) *hand_percent = s.percent;
  for (image_record* mask : {flagged_hand_mask, hand_mask, machine_mask})
    if (mask != nullptr) Clear(mask);
  int32_t written = 0;
  for (const hand_print_region& r : s.regions) {
    if (regions != nullptr && written < *region_count) regions[written++] = r;
    image_record* mask = r.score == 100 ? flagged_hand_mask : hand_mask;
    if (mask == nullptr) continue;
    for (int32_t y = std::max(r.top, 0); y <= r.bottom && y < page.height; ++y)
      for (int32_t x = std::max(r.left, 0); x <= r.right && x < page.width; ++x)
        if (Ink(page, x, y)) mask->rows[y][x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
  }
  if (regions != nullptr) *region_count = written;
  return 0;
}

HANDPRINTSENSE_API void Hand_Print_Sense_Shutdown(void) { Record("shutdown"); }

}  // extern "C"

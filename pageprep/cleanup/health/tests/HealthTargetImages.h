// Synthetic scans of the health target for the tests and benchmarks: the
// four Code 39 barcodes along the edges (each read clockwise round the
// sheet), the two thick lines at 45 degrees and plain paper, drawn as
// polygons through a scanner model (skew, a band of stretched rows as from a
// slipping roller) with optional lighting ramp, streak columns, blur and
// noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pageprep/image_record.h"

namespace health_test {

struct target_options {
  int32_t dpi = 200;
  double width_inches = 8.5;   // of the sheet as scanned
  double height_inches = 11.0;
  bool landscape = false;      // the landscape target (sheet turned, landscape text)
  bool colour = false;
  std::string text;            // empty: the default text of the orientation
  int32_t narrow = 0;          // narrow element in pixels; 0: dpi / 50
  double skew_degrees = 0.0;
  double stretch = 0.0;        // rows of the band [stretch_from, stretch_to) (inches) stretched by this share
  double stretch_from = 4.0, stretch_to = 6.0;
  int32_t ramp = 0;            // paper level falls by this many levels from left to right
  std::vector<int32_t> streak_columns;  // image columns drawn darker
  int32_t streak_depth = 60;
  int32_t noise = 0;           // uniform noise amplitude
  bool blur = false;
  bool draw_lines = true;
  bool draw_side_barcodes = true;
  bool draw_frame = true;
  int32_t paper = 230, ink = 20;
};

// A malloc'ed 8-bit or 24-bit image; free with free_image_record.
image_record make_health_target(const target_options& options);

// The bar and space widths of a Code 39 symbol of the text (start and stop
// included): bar k is followed by space k; the last space is 0.
void code39_runs(const std::string& text, int32_t narrow, int32_t wide, std::vector<int32_t>* bars,
                 std::vector<int32_t>* spaces);

}  // namespace health_test

// What the library decided about a side, read back from the attribute store
// of the calling thread after page_prep_kit returned (the store keeps its
// numbers until the next call clears it), as a line of text and as a JSON
// object: the skew angle, the crop box (the page found, in the input's
// pixels), the quarter turns and their confidence, the blank and the colour
// verdicts, the punch holes found (the candidates the detection kept below
// its confidence bar, which are left unfilled, are not counted) and the
// scanner-health scores. Only what a module stored is shown.
#pragma once

#include <string>

namespace pageprep_tool {

struct SideReport {
  std::string text;  // "skew 1.40, crop 12,15 1275x1651, ..." or empty
  std::string json;  // "\"skew\":1.4,..." members, or empty
  // The verdicts a batch counts.
  bool turned = false;
  bool blank = false;
  bool colour = false;
};

// `health`: whether the health analysis was asked for, whose results are
// read back only then (the store holds none otherwise).
SideReport report_side(bool front, bool health);

// The text as a JSON string literal.
std::string json_string(const std::string& text);

}  // namespace pageprep_tool

// Per-side decisions of the pageprep tool; see PageReport.h.
#include "PageReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "pageprep/AttributeStore.h"
#include "pageprep/HealthResults.h"

namespace pageprep_tool {
namespace {

// Turns what the attribute store holds for one side into two parallel descriptions, a readable
// line and a run of JSON members, plus the three flags a batch counts. report_side drives it: one
// Builder passes through the page, turns, blank, colour, hole and health steps in that order, and
// each step adds only what it could read, so a missing value shortens the report instead of
// failing it. The Builder puts the separators in, so callers pass bare pieces; the JSON comes
// without the braces of an enclosing object.
class Builder {
 public:
  void add(const std::string& text, const std::string& json) {
    report_.text += (report_.text.empty() ? "" : ", ") + text;
    report_.json += (report_.json.empty() ? "" : ",") + json;
  }
  SideReport& report() { return report_; }
  SideReport done() const { return report_; }

 private:
  SideReport report_;
};

// Each argument travels as a double, so patterns may use only floating-point conversions: whole
// numbers are printed with %.0f, never %d. Arguments the pattern does not use are ignored. A
// result longer than 127 characters is cut off, which is why longer descriptions are put together
// from several calls.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

bool read_int(int32_t bag, const char* key, int32_t* value) {
  return get_attribute_int(bag, key, kAttributeValue, value) == kAttributeFound;
}

// NaN and the infinities count as missing, because JSON has no way to write them as numbers.
bool read_double(int32_t bag, const char* key, double* value) {
  return get_attribute_double(bag, key, kAttributeValue, value) == kAttributeFound && std::isfinite(*value);
}

// The page detection runs on every page; its findings are decisions only
// when a deskew or a crop was asked for.
void add_page_detection(int32_t bag, Builder* out) {
  int32_t valid = 0, deskew = 0, crop = 0;
  if (!read_int(bag, "CSkewDetect.Results_Valid.Bool", &valid) || valid != 1) return;
  read_int(bag, "auto_deskew", &deskew);
  read_int(bag, "auto_crop", &crop);
  if (deskew != 1 && crop != 1) return;
  double angle = 0;
  if (deskew == 1 && read_double(bag, "CSkwDet.Angle.Double", &angle)) {
    out->add(format("skew %.2f deg", angle), format("\"skew_angle\":%.3f", angle));
  }
  double xs[4], ys[4];
  const char* corners[4] = {"TL", "TR", "BL", "BR"};
  for (int i = 0; i < 4; ++i) {
    const std::string stem = std::string("CSkwDet.UsePage") + corners[i];
    // One unreadable corner coordinate gives up the box, since its extremes need all four corners;
    // a skew angle added above stays in the report.
    if (!read_double(bag, (stem + "X.Double").c_str(), &xs[i]) || !read_double(bag, (stem + "Y.Double").c_str(), &ys[i])) return;
  }
  // The box is the upright rectangle round a possibly tilted page, widened outwards to whole
  // pixels. The 1 counts both end pixels: corners from x = 12.4 to 99.6 give left 12 and right
  // 100, hence a width of 100 - 12 + 1 = 89.
  const double left = std::floor(*std::min_element(xs, xs + 4)), top = std::floor(*std::min_element(ys, ys + 4));
  const double width = std::ceil(*std::max_element(xs, xs + 4)) - left + 1;
  const double height = std::ceil(*std::max_element(ys, ys + 4)) - top + 1;
  if (crop != 1) return;
  out->add(format("page at %.0f,%.0f %.0fx%.0f", left, top, width, height),
           format("\"crop_box\":[%.0f,%.0f,%.0f,%.0f]", left, top, width, height));
}

// The holes found: the count of those the fill paints, not the candidates
// below the confidence bar that the records keep as well.
void add_holes(int32_t side_bag, Builder* out) {
  int32_t found = 0;
  // A stored count of zero is still reported, as "0 hole(s)"; only a side without a stored count
  // adds nothing.
  if (!read_int(side_bag, "CHoleDet.Num_Holes_Confident.Int", &found)) return;
  out->add(format("%.0f hole(s)", found), format("\"holes\":%.0f", found));
}

// The health analysis's status bits, as HealthResults.h lists them.
struct StatusWord {
  // A mask may hold several bits, and all of them must be set for the words to apply.
  int32_t mask;
  const char* words;
};
constexpr StatusWord kNotAnalysed[] = {
    {0x1, "not all barcodes found"}, {0x2, "image too small"}, {0x4, "resolution too low"}};
constexpr StatusWord kInvalidData[] = {
    {0x81, "no good data for rollers"}, {0x82, "no lines found"}, {0x8100, "bitonal image"}};

// Joins the words of every entry that matches, in table order. With kInvalidData a status of 0x83
// contains both 0x81 and 0x82 and yields "no good data for rollers, no lines found", while 0x80
// alone matches neither. Bits that complete no mask add no words.
std::string status_words(int32_t status, const StatusWord* table, size_t count) {
  std::string words;
  for (size_t i = 0; i < count; ++i) {
    if ((status & table[i].mask) == table[i].mask) words += (words.empty() ? "" : ", ") + std::string(table[i].words);
  }
  return words;
}

// The scores of the health target, or why there are none.
void add_health(int32_t side_bag, Builder* out) {
  health_results h;
  // A failed load adds nothing, unlike a target that was looked for and not found, which is
  // reported below.
  if (CHealth::Rql_LoadResults(side_bag, &h) < 0) return;
  if (h.target_found != 1) {
    out->add("health target not found", "\"health\":{\"target_found\":false}");
    return;
  }
  const std::string found = "\"health\":{\"target_found\":true,";
  // The analysis status takes precedence over the data status, and scores are shown only when both
  // are zero.
  if (h.analysis_status != 0) {
    const std::string why = status_words(h.analysis_status, kNotAnalysed, std::size(kNotAnalysed));
    out->add("health not analysed: " + why, found + "\"not_analysed\":" + json_string(why) + "}");
  } else if (h.data_valid_status != 0) {
    const std::string why = status_words(h.data_valid_status, kInvalidData, std::size(kInvalidData));
    out->add("health data invalid: " + why, found + "\"invalid\":" + json_string(why) + "}");
  } else {
    // The seven scores take two format calls each for text and JSON, because format carries four
    // values at most. The parenthesis and the brace opened in the first part are closed in the
    // second, so the parts must stay together.
    out->add(format("health: rollers %.0f (angle %.2f, dist %.2f, spread %.2f", h.rollers, h.angle_spread,
                    h.max_line_distance, h.stretch_spread) +
                 format(", vert stretch %.2f), uniformity %.0f, clarity %.0f", h.vertical_stretch, h.uniformity,
                        h.clarity),
             found + format("\"rollers\":%.0f,\"angle\":%.2f,\"distance\":%.2f,\"spread\":%.2f,", h.rollers,
                            h.angle_spread, h.max_line_distance, h.stretch_spread) +
                 format("\"vertical_stretch\":%.2f,\"uniformity\":%.0f,\"clarity\":%.0f}", h.vertical_stretch,
                        h.uniformity, h.clarity));
  }
}

}  // namespace

SideReport report_side(bool front, bool health) {
  const int32_t image_bag = front ? kFrontImageBag : kBackImageBag;
  Builder out;
  add_page_detection(image_bag, &out);
  int32_t turns = 0, confidence = 0;
  if (read_int(image_bag, front ? "DetectOrientation.Found.Front" : "DetectOrientation.Found.back", &turns)) {
    const bool known = read_int(image_bag, front ? "AutoOrientation.Confidence.Front" : "AutoOrientation.Confidence.Back",
                                &confidence);
    // Four quarter turns bring the page back to where it was, so 4 % 4 = 0 does not count as
    // turned, while 1, 2 and 3 do.
    out.report().turned = turns % 4 != 0;
    out.add(format("quarter turns %.0f", turns) + (known ? format(" (confidence %.0f)", confidence) : ""),
            format("\"quarter_turns\":%.0f", turns) + (known ? format(",\"turn_confidence\":%.0f", confidence) : ""));
  }
  // The verdict is stored (as "not blank") also when no judgement was asked.
  int32_t blank = 0, judged = 0;
  // The judgement switch is read first, and the verdict counts only when that switch is exactly 1.
  if (read_int(image_bag, "Nivra.Blank.Page.Deletion.Enable", &judged) && judged == 1 &&
      read_int(image_bag, "Nivra.Blank.Page.Is.Blank", &blank)) {
    out.report().blank = blank != 0;
    out.add(blank != 0 ? "blank" : "not blank", blank != 0 ? "\"blank\":true" : "\"blank\":false");
  }
  int32_t colour = 0;
  if (read_int(image_bag, "ColorDetect.bColor", &colour)) {
    out.report().colour = colour != 0;
    out.add(colour != 0 ? "colour" : "no colour", colour != 0 ? "\"colour\":true" : "\"colour\":false");
  }
  const int32_t side_bag = front ? kFrontSideBag : kBackSideBag;
  add_holes(side_bag, &out);
  if (health) add_health(side_bag, &out);
  return out.done();
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace pageprep_tool

// Per-side decisions of the pageprep tool; see PageReport.h.
#include "PageReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pageprep/AttributeStore.h"

namespace pageprep_tool {
namespace {

class Builder {
 public:
  void add(const std::string& text, const std::string& json) {
    report_.text += (report_.text.empty() ? "" : ", ") + text;
    report_.json += (report_.json.empty() ? "" : ",") + json;
  }
  SideReport done() const { return report_; }

 private:
  SideReport report_;
};

std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

bool read_int(int32_t bag, const char* key, int32_t* value) {
  return get_attribute_int(bag, key, kAttributeValue, value) == kAttributeFound;
}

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
    if (!read_double(bag, (stem + "X.Double").c_str(), &xs[i]) || !read_double(bag, (stem + "Y.Double").c_str(), &ys[i])) return;
  }
  const double left = std::floor(*std::min_element(xs, xs + 4)), top = std::floor(*std::min_element(ys, ys + 4));
  const double width = std::ceil(*std::max_element(xs, xs + 4)) - left + 1;
  const double height = std::ceil(*std::max_element(ys, ys + 4)) - top + 1;
  if (crop != 1) return;
  out->add(format("page at %.0f,%.0f %.0fx%.0f", left, top, width, height),
           format("\"crop_box\":[%.0f,%.0f,%.0f,%.0f]", left, top, width, height));
}

}  // namespace

SideReport report_side(bool front) {
  const int32_t image_bag = front ? kFrontImageBag : kBackImageBag;
  Builder out;
  add_page_detection(image_bag, &out);
  int32_t turns = 0, confidence = 0;
  if (read_int(image_bag, front ? "DetectOrientation.Found.Front" : "DetectOrientation.Found.back", &turns)) {
    const bool known = read_int(image_bag, front ? "AutoOrientation.Confidence.Front" : "AutoOrientation.Confidence.Back",
                                &confidence);
    out.add(format("quarter turns %.0f", turns) + (known ? format(" (confidence %.0f)", confidence) : ""),
            format("\"quarter_turns\":%.0f", turns) + (known ? format(",\"turn_confidence\":%.0f", confidence) : ""));
  }
  // The verdict is stored (as "not blank") also when no judgement was asked.
  int32_t blank = 0, judged = 0;
  if (read_int(image_bag, "Nivra.Blank.Page.Deletion.Enable", &judged) && judged == 1 &&
      read_int(image_bag, "Nivra.Blank.Page.Is.Blank", &blank)) {
    out.add(blank != 0 ? "blank" : "not blank", blank != 0 ? "\"blank\":true" : "\"blank\":false");
  }
  int32_t colour = 0;
  if (read_int(image_bag, "ColorDetect.bColor", &colour)) {
    out.add(colour != 0 ? "colour" : "no colour", colour != 0 ? "\"colour\":true" : "\"colour\":false");
  }
  int32_t holes = 0;
  if (read_int(image_bag, "CHoleDet.Num_Holes_Found.Int", &holes)) {
    out.add(format("%.0f hole(s)", holes), format("\"holes\":%.0f", holes));
  }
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

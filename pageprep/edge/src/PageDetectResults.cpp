// The exported page-detection functions: save and load of the result record
// and the enable query; see page_detect_results.h. This file is compiled
// into the shared library itself so that its three functions are exported.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/Pipeline.h"
#include "pageprep/QuadOnImage.h"
#include "pageprep/ScannerResults.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/page_detect_results.h"

namespace {

constexpr int32_t kEdgePointBytes = static_cast<int32_t>(sizeof(fit_point));

struct QuadKeys {
  const char* prefix;
  page_quad page_detect_results::*quad;
};
constexpr QuadKeys kQuads[] = {
    {"CSkwDet.Page", &page_detect_results::page},
    {"CSkwDet.UsePage", &page_detect_results::use_page},
    {"CSkwDet.ProcessedPage", &page_detect_results::processed_page},
};

struct DoubleKey {
  const char* key;
  double page_skew_result::*field;
};
constexpr DoubleKey kDoubles[] = {
    {"CSkwDet.Angle.Double", &page_skew_result::angle},
    {"CSkwDet.PageAngle.Double", &page_skew_result::page_angle},
    {"CSkwDet.AltAngle.Double", &page_skew_result::alt_angle},
    {"CSkwDet.ShiftX.Double", &page_skew_result::shift_x},
    {"CSkwDet.ShiftY.Double", &page_skew_result::shift_y},
};

struct IntKey {
  const char* key;
  int32_t page_skew_result::*field;
};
constexpr IntKey kInts[] = {
    {"CSkwDet.RotWidth.Int", &page_skew_result::rot_width},
    {"CSkwDet.RotHeight.Int", &page_skew_result::rot_height},
    {"CSkwDet.Confidence.Int", &page_skew_result::confidence},
    {"CSkwDet.CropConfidence.Int", &page_skew_result::crop_confidence},
    {"CSkwDet.CropConfidenceLeft.Int", &page_skew_result::crop_confidence_left},
    {"CSkwDet.CropConfidenceRight.Int", &page_skew_result::crop_confidence_right},
    {"CSkwDet.CropConfidenceTop.Int", &page_skew_result::crop_confidence_top},
    {"CSkwDet.CropConfidenceBottom.Int", &page_skew_result::crop_confidence_bottom},
    {"CSkwDet.Support.Int", &page_skew_result::support},
    {"CSkwDet.MaxIndex.Int", &page_skew_result::max_index},
    {"CSkwDet.DeskewType.Int", &page_skew_result::deskew_type},
};

struct EdgeKeys {
  const char* count_key;
  const char* block_key;
  edge_point_list page_edge_state::*list;
};
constexpr EdgeKeys kEdges[] = {
    {"CSkwDet.NumEdgesLeft.Int", "CSkwDet.EdgesLeft.Struct", &page_edge_state::left},
    {"CSkwDet.NumEdgesRight.Int", "CSkwDet.EdgesRight.Struct", &page_edge_state::right},
    {"CSkwDet.NumEdgesTop.Int", "CSkwDet.EdgesTop.Struct", &page_edge_state::top},
    {"CSkwDet.NumEdgesBottom.Int", "CSkwDet.EdgesBottom.Struct", &page_edge_state::bottom},
};

constexpr const char* kCornerNames[8] = {"TL", "TR", "BL", "BR", "LMSTL", "LMSTR", "LMSBL", "LMSBR"};

quad_point* quad_corner(page_quad* quad, int32_t index) {
  quad_point* corners[8] = {&quad->tl,     &quad->tr,     &quad->bl,     &quad->br,
                            &quad->lms_tl, &quad->lms_tr, &quad->lms_bl, &quad->lms_br};
  return corners[index];
}

int32_t save_quad(int32_t bag, const char* prefix, page_quad quad) {
  const std::string stem(prefix);
  int32_t r = put_attribute_int(bag, (stem + "FoundRect.Bool").c_str(), kAttributeValue, quad.found);
  for (int32_t i = 0; i < 8 && r >= 0; ++i) {
    const quad_point* p = quad_corner(&quad, i);
    r = put_attribute_double(bag, (stem + kCornerNames[i] + "X.Double").c_str(), kAttributeValue, p->x);
    if (r >= 0) r = put_attribute_double(bag, (stem + kCornerNames[i] + "Y.Double").c_str(), kAttributeValue, p->y);
  }
  return r;
}

int32_t load_quad(int32_t bag, const char* prefix, page_quad* quad) {
  const std::string stem(prefix);
  int32_t r = get_attribute_int(bag, (stem + "FoundRect.Bool").c_str(), kAttributeValue, &quad->found);
  for (int32_t i = 0; i < 8 && r >= 0; ++i) {
    quad_point* p = quad_corner(quad, i);
    r = get_attribute_double(bag, (stem + kCornerNames[i] + "X.Double").c_str(), kAttributeValue, &p->x);
    if (r >= 0) r = get_attribute_double(bag, (stem + kCornerNames[i] + "Y.Double").c_str(), kAttributeValue, &p->y);
  }
  return r;
}

int32_t save_results(int32_t bag, const page_detect_results& results, int32_t x_dpi, int32_t y_dpi) {
  int32_t r = put_attribute_int(bag, "CSkewDetect.Results_Valid.Bool", kAttributeValue, 1);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Width_No_Filler.Int", kAttributeValue, results.width_no_filler);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Height_No_Filler.Int", kAttributeValue, results.height_no_filler);
  if (r >= 0) r = CSkwDet::Rql_SaveScannerBkgInfo(bag, results.scanner_bkg);
  const uint8_t blue = results.page_color[0], green = results.page_color[1], red = results.page_color[2];
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Page_Blue.Byte", kAttributeValue, blue);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Page_Green.Byte", kAttributeValue, green);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Page_Red.Byte", kAttributeValue, red);
  if (r >= 0) r = put_attribute_int(bag, "CSkewDetect.Page_Gray.Byte", kAttributeValue, (7 * green + blue + 2 * red) / 10);
  for (const DoubleKey& key : kDoubles) {
    if (r >= 0) r = put_attribute_double(bag, key.key, kAttributeValue, results.skew.*key.field);
  }
  for (const IntKey& key : kInts) {
    if (r >= 0) r = put_attribute_int(bag, key.key, kAttributeValue, results.skew.*key.field);
  }
  for (const QuadKeys& quad : kQuads) {
    if (r >= 0) r = save_quad(bag, quad.prefix, results.*quad.quad);
  }
  if (r < 0) return r;
  // A scanner-style attribute that cannot be written does not fail the save.
  CSkwDet::Rql_SaveScannerResults(bag, results, x_dpi, y_dpi);
  r = put_attribute_int(bag, "SkewCorrection.fill_value", kAttributeValue, results.scanner_bkg.is_black == 1 ? 0 : 255);
  for (const EdgeKeys& edge : kEdges) {
    if (r >= 0) r = put_attribute_int(bag, edge.count_key, kAttributeValue, (results.edges.*edge.list).count);
  }
  for (const EdgeKeys& edge : kEdges) {
    const edge_point_list& list = results.edges.*edge.list;
    if (r < 0 || list.count <= 0) continue;
    if (list.points == nullptr || list.count > INT32_MAX / kEdgePointBytes) return kPpWrongFormat;
    r = put_attribute_buffer(bag, edge.block_key, kAttributeValue, list.points, list.count * kEdgePointBytes);
  }
  return r < 0 ? r : 0;
}

// The number of points that the stored block really holds, never more than
// the stored count; a negative count is none.
int32_t stored_point_count(int32_t bag, const char* block_key, int32_t count) {
  if (count <= 0) return 0;
  const int64_t wanted = static_cast<int64_t>(count) * kEdgePointBytes;
  int32_t size = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
  if (get_attribute_buffer(bag, block_key, kAttributeValue, nullptr, &size) != kAttributeFound) return 0;
  return std::min(count, size / kEdgePointBytes);
}

int32_t load_edges(int32_t bag, page_edge_state* edges) {
  for (const EdgeKeys& edge : kEdges) {
    int32_t count = 0;
    const int32_t r = get_attribute_int(bag, edge.count_key, kAttributeValue, &count);
    if (r < 0) return r;
    edge_point_list& list = edges->*edge.list;
    list.count = stored_point_count(bag, edge.block_key, count);
    if (list.count == 0) continue;
    int32_t size = list.count * kEdgePointBytes;
    list.points = static_cast<fit_point*>(std::malloc(static_cast<size_t>(size)));
    if (list.points == nullptr) {
      list.count = 0;
      return map_module_error(kPpNoMemory);
    }
    const int32_t read = get_attribute_buffer(bag, edge.block_key, kAttributeValue, list.points, &size);
    if (read < 0) return read;
  }
  return 0;
}

// What a stored record may hold and still describe a page of the image.
// The image a stage holds may already be the deskewed and cut page while
// the record's corners stay in the scan's coordinates, so the reach is a
// fixed one: corners no more than kStoredReach pixels beyond any edge of
// the image and shifts no longer than that (over three metres at 300 dpi,
// beyond any sheet, yet small enough that coordinates, their sums and
// their scaled copies stay far within 32 bits). The rotated size lies
// within that reach too (the deskew, its one user, bounds it by the scan it
// turns); the angles lie within one turn.
constexpr double kStoredReach = 1 << 20;
constexpr double kMostDegrees = 360;

struct StoredReach {
  double x_lo, x_hi, y_lo, y_hi, shift;
};

StoredReach reach_of(const image_record& image) {
  const double w = std::max(image.width, 0), h = std::max(image.height, 0);
  return StoredReach{-kStoredReach, w + kStoredReach, -kStoredReach, h + kStoredReach, kStoredReach};
}

bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

// The skew part can describe a rotation of the image: finite angles within
// one turn, finite shifts and a rotated size within the reach.
bool skew_describes_page(const page_skew_result& skew, const StoredReach& reach) {
  for (double angle : {skew.angle, skew.page_angle, skew.alt_angle}) {
    if (!within(angle, -kMostDegrees, kMostDegrees)) return false;
  }
  for (double shift : {skew.shift_x, skew.shift_y}) {
    if (!within(shift, -reach.shift, reach.shift)) return false;
  }
  return skew.rot_width <= reach.shift && skew.rot_height <= reach.shift;
}

// Every corner of the quad finite and within the reach.
bool quad_within(page_quad quad, const StoredReach& reach) {
  for (int32_t i = 0; i < 8; ++i) {
    const quad_point& p = *quad_corner(&quad, i);
    if (!within(p.x, reach.x_lo, reach.x_hi) || !within(p.y, reach.y_lo, reach.y_hi)) return false;
  }
  return true;
}

// The scan that the page and the page to use are given in: the image, or
// the larger scan the record says the image was cut from (the stages after
// the deskew hold the cut page, and the record keeps the scan's size
// without filler), that size held within the reach.
struct ScanExtent {
  double width, height;
};

ScanExtent scan_extent(const image_record& image, const page_detect_results& results) {
  const double w = std::max(image.width, 0), h = std::max(image.height, 0);
  return ScanExtent{std::max(w, std::min<double>(results.width_no_filler, kStoredReach)),
                    std::max(h, std::min<double>(results.height_no_filler, kStoredReach))};
}

// The processed page only bounds the work of later stages: a corner far
// outside the image says that the side lies beyond it and is held at the
// reach; a corner that is no number says nothing, and the quad falls back
// to the one of a side on which nothing was found.
void hold_quad_within(const StoredReach& reach, const page_quad& fallback, page_quad* quad) {
  for (int32_t i = 0; i < 8; ++i) {
    const quad_point& p = *quad_corner(quad, i);
    if (std::isnan(p.x) || std::isnan(p.y)) {
      *quad = fallback;
      return;
    }
  }
  for (int32_t i = 0; i < 8; ++i) {
    quad_point* p = quad_corner(quad, i);
    p->x = std::clamp(p->x, reach.x_lo, reach.x_hi);
    p->y = std::clamp(p->y, reach.y_lo, reach.y_hi);
  }
}

int32_t load_results(int32_t bag, int32_t read_edges, page_detect_results* results, image_record image) {
  std::memset(results, 0, sizeof(*results));
  results->width_no_filler = image.width;
  results->height_no_filler = image.height;
  int32_t r = get_attribute_int(bag, "CSkewDetect.Width_No_Filler.Int", kAttributeValue, &results->width_no_filler);
  if (r >= 0) r = get_attribute_int(bag, "CSkewDetect.Height_No_Filler.Int", kAttributeValue, &results->height_no_filler);
  if (r >= 0) r = CSkwDet::Rql_LoadScannerBkgInfo(bag, &results->scanner_bkg);
  if (r < 0) return r;
  results->page_color[0] = results->page_color[1] = results->page_color[2] = 255;
  r = get_attribute_byte(bag, "CSkewDetect.Page_Blue.Byte", kAttributeValue, &results->page_color[0]);
  if (r >= 0) r = get_attribute_byte(bag, "CSkewDetect.Page_Green.Byte", kAttributeValue, &results->page_color[1]);
  if (r >= 0) r = get_attribute_byte(bag, "CSkewDetect.Page_Red.Byte", kAttributeValue, &results->page_color[2]);
  if (r < 0) return r;
  init_page_detect_results(image, &results->skew, &results->page);
  results->use_page = results->page;
  results->processed_page = results->page;
  for (const DoubleKey& key : kDoubles) {
    if (r >= 0) r = get_attribute_double(bag, key.key, kAttributeValue, &(results->skew.*key.field));
  }
  for (const IntKey& key : kInts) {
    if (r >= 0) r = get_attribute_int(bag, key.key, kAttributeValue, &(results->skew.*key.field));
  }
  for (const QuadKeys& quad : kQuads) {
    if (r >= 0) r = load_quad(bag, quad.prefix, &(results->*quad.quad));
  }
  if (r < 0) return r;
  init_page_edge_lists(&results->edges);
  if (read_edges == 1 && (r = load_edges(bag, &results->edges)) < 0) return r;
  return 0;
}

// The stored record as the stages may trust it. The skew and the two quads
// that say where the page lies in the scan (the stages sample, cut and
// rotate by them) must describe the image: a value that is not finite or
// far outside it, or a page that lies wholly beside the scan, is no
// correction, the record is refused and the caller gets the defaults of a
// side on which nothing was detected. The processed
// page is held within the reach.
int32_t load_checked_results(int32_t bag, int32_t read_edges, page_detect_results* results, image_record image) {
  const int32_t r = load_results(bag, read_edges, results, image);
  if (r < 0) return r;
  const StoredReach reach = reach_of(image);
  page_skew_result default_skew;
  page_quad default_quad;
  init_page_detect_results(image, &default_skew, &default_quad);
  const ScanExtent scan = scan_extent(image, *results);
  if (!skew_describes_page(results->skew, reach) || !quad_within(results->page, reach) ||
      !quad_within(results->use_page, reach) || !pageprep::quad_meets_image(results->page, scan.width, scan.height) ||
      !pageprep::quad_meets_image(results->use_page, scan.width, scan.height)) {
    free_page_edge_lists(&results->edges);
    results->skew = default_skew;
    results->page = results->use_page = results->processed_page = default_quad;
    return kPpWrongFormat;
  }
  hold_quad_within(reach, default_quad, &results->processed_page);
  return r;
}

}  // namespace

void append_page_detect_result_infos(std::vector<pageprep::SettingInfo>* out) {
  using pageprep::SettingInfo;
  using pageprep::SettingType;
  // The quads' keys are made from their parts once; the list refers to them
  // for the life of the library.
  static const std::vector<std::string> quad_keys = [] {
    std::vector<std::string> keys;
    for (const QuadKeys& quad : kQuads) {
      keys.push_back(std::string(quad.prefix) + "FoundRect.Bool");
      for (const char* corner : kCornerNames) {
        keys.push_back(std::string(quad.prefix) + corner + "X.Double");
        keys.push_back(std::string(quad.prefix) + corner + "Y.Double");
      }
    }
    return keys;
  }();
  // The ranges are those the loader takes (outside them the record is
  // refused, not held): the sizes, confidences, indices and kinds are only
  // compared, angles lie within a turn, shifts and the rotated size within
  // the reach, corners within the reach of an image of up to kStoredReach
  // pixels a side.
  constexpr double kAny = pageprep::kAnyInt;
  constexpr double kAnyLow = -kAny - 1;
  out->push_back(SettingInfo{kPageDetectionSwitchKey, SettingType::kBool, 1, kAnyLow, kAny,
                             "0: the page detection is off and a stored page-detection record is used"});
  for (const char* key : {"CSkewDetect.Width_No_Filler.Int", "CSkewDetect.Height_No_Filler.Int"})
    out->push_back(
        SettingInfo{key, SettingType::kInt, 0, kAnyLow, kAny, "stored page detection: the page size without filler"});
  for (const DoubleKey& key : kDoubles) {
    const bool angle = std::string_view(key.key).ends_with("Angle.Double");
    const double most = angle ? kMostDegrees : kStoredReach;
    out->push_back(
        SettingInfo{key.key, SettingType::kDouble, 0, -most, most, "stored page detection: an angle or shift"});
  }
  for (const IntKey& key : kInts) {
    const bool size = key.field == &page_skew_result::rot_width || key.field == &page_skew_result::rot_height;
    out->push_back(SettingInfo{key.key, SettingType::kInt, 0, kAnyLow, size ? kStoredReach : kAny,
                               "stored page detection: a size or confidence"});
  }
  for (const std::string& key : quad_keys) {
    const bool found = key.ends_with(".Bool");
    out->push_back(SettingInfo{key.c_str(), found ? SettingType::kBool : SettingType::kDouble, 0,
                               found ? kAnyLow : -kStoredReach, found ? kAny : 2 * kStoredReach,
                               "stored page detection: a page corner"});
  }
}

int32_t check_page_detect_rql_enable(int32_t bag, int32_t* enabled) {
  try {
    int32_t image_bag = kFrontImageBag;
    const int32_t r = get_current_image_bag(bag, 1, &image_bag);
    if (r < 0) return r;
    int32_t value = 1;
    const int32_t read = get_attribute_int(image_bag, kPageDetectionSwitchKey, kAttributeValue, &value);
    if (enabled != nullptr) *enabled = value;
    return read < 0 ? read : 0;
  } catch (...) {
    return kPpNoMemory;
  }
}

int32_t save_page_detect_results(int32_t bag, page_detect_results results, int32_t x_dpi, int32_t y_dpi) {
  try {
    return save_results(bag, results, x_dpi, y_dpi);
  } catch (...) {
    return kPpNoMemory;
  }
}

int32_t load_page_detect_results(int32_t bag, int32_t read_edges, page_detect_results* results,
                                 image_record image) {
  if (results == nullptr) return kPpWrongFormat;
  try {
    return load_checked_results(bag, read_edges, results, image);
  } catch (...) {
    return map_module_error(kPpNoMemory);
  }
}

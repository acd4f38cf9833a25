// The punch-hole detection module: its stored record layout, settings,
// results, enable rule and pipeline entry. See PunchHoles.h.
#include <cstring>
#include <new>

#include "pageprep/AttributeStore.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/PunchHoles.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

// Writes the lowest byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34
// 12.
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_le32(const uint8_t* p) {
  uint32_t v = 0;
  // Each byte is widened before the shift; as a plain int, a high byte moved by 24 bits would run
  // into the sign.
  for (int i = 0; i < 4; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

constexpr const char* kCountKey = "CHoleDet.Num_Holes_Found.Int";
constexpr const char* kThresholdKey = "CHoleDet.Scanner_Bkg_Thr.Byte";
constexpr const char* kInfoKey = "CHoleDet.Holes_Info.Struct";
// The holes among the records that the fill paints (a round hole over the
// confidence bar, a hole of a column), without the weaker candidates the
// list keeps. The store keeps it, as every integer, past the end of the call
// (its blocks, the records among them, are freed then), so that a caller can
// still say how many holes a side had.
constexpr const char* kConfidentCountKey = "CHoleDet.Num_Holes_Confident.Int";
// The two types that the fill module paints; Rql_SaveResults counts them as confident.
constexpr int32_t kRoundHole = 1;
constexpr int32_t kColumnHole = 2;
// Kept in the image bag, written by save_side and read by read_side. The enable rule consults a
// different key.
constexpr const char* kDoneKey = "CHoleDet.Processing_Done.Bool";

}  // namespace

// Lays a record out as fourteen 32-bit words in bytes 0 to 55 and the slope in bytes 56 to 63. The
// order of the words is the stored format, so it has to stay the same as in decode_hole_record.
void encode_hole_record(const punch_hole_record& r, uint8_t* bytes) {
  const int32_t words[14] = {r.x0,         r.y0,   r.x1,        r.y1,   r.cx,     r.cy,     r.size,
                             r.rx,         r.ry,   r.confidence, r.type, r.from_column, r.region, r.margin};
  for (int i = 0; i < 14; ++i) put_le32(bytes + 4 * i, static_cast<uint32_t>(words[i]));
  uint64_t bits = 0;
  // Copies the bit pattern of the double, so the slope comes back exactly, without rounding.
  std::memcpy(&bits, &r.column_slope, 8);
  put_le32(bytes + 56, static_cast<uint32_t>(bits));
  put_le32(bytes + 60, static_cast<uint32_t>(bits >> 32));
}

// Takes the address of each field in the order in which encode_hole_record wrote them. Values are
// not checked here; fill_holes tests each record before painting it.
void decode_hole_record(const uint8_t* bytes, punch_hole_record* r) {
  int32_t* words[14] = {&r->x0, &r->y0,         &r->x1,   &r->y1,  &r->cx,   &r->cy,          &r->size,
                        &r->rx, &r->ry,         &r->confidence, &r->type, &r->from_column, &r->region, &r->margin};
  for (int i = 0; i < 14; ++i) *words[i] = static_cast<int32_t>(get_le32(bytes + 4 * i));
  const uint64_t bits = uint64_t{get_le32(bytes + 56)} | (uint64_t{get_le32(bytes + 60)} << 32);
  std::memcpy(&r->column_slope, &bits, 8);
}

// Runs the search on the first side and, only if that succeeds and two_sides is 1, on the second.
// Otherwise the second side's pointers are not touched, and run passes null for some of them. If
// the second side fails, the first side's results have already been written.
int32_t detect_page_holes(int32_t two_sides, punch_hole_settings s1, image_record* image1, page_quad quad1,
                          uint8_t* background1, punch_hole_results* results1, punch_hole_settings s2,
                          image_record* image2, page_quad quad2, uint8_t* background2,
                          punch_hole_results* results2) {
  int32_t r = detect_side_holes(*image1, quad1, s1, background1, &results1->scanner_bkg_thr, results1->holes,
                                &results1->holes_found, kMaxHoles);
  if (two_sides == 1 && r >= 0)
    r = detect_side_holes(*image2, quad2, s2, background2, &results2->scanner_bkg_thr, results2->holes,
                          &results2->holes_found, kMaxHoles);
  return r;
}

namespace {

using pageprep::byte_setting;
using pageprep::flag_setting;
using pageprep::level_setting;
using pageprep::pixels_setting;
using pageprep::setting_row;
using pageprep::SettingType;
using Row = pageprep::SettingRow<punch_hole_settings>;

// The defaults are the record's own (punch_hole_settings); the rows give
// the range in which each means something: shares within kLevelReach,
// sizes and distances in pixels at 300 dpi within kMaxPixelsAt300.
constexpr Row kSettingRows[] = {
    flag_setting("CHoleDet.Find_Columns_Of_Holes.Bool", "1: look for columns of holes",
                 &punch_hole_settings::Find_Columns_Of_Holes),
    pixels_setting("CHoleDet.Step_In.Int", "margin searched inside the page outline", &punch_hole_settings::Step_In),
    byte_setting("CHoleDet.Scanner_Bkg_Thr1.Byte", "lowest backing threshold", &punch_hole_settings::Scanner_Bkg_Thr1),
    byte_setting("CHoleDet.Scanner_Bkg_Thr2.Byte", "highest backing threshold", &punch_hole_settings::Scanner_Bkg_Thr2),
    level_setting("CHoleDet.Good_Hole_Percent.Int", "share of a hole's ring that must show backing, %",
              &punch_hole_settings::Good_Hole_Percent),
    level_setting("CHoleDet.Min_To_Max_Perc.Int", "smallest to largest extent of a round hole, %",
              &punch_hole_settings::Min_To_Max_Perc),
    level_setting("CHoleDet.Mask_Fill_Percent.Int", "share of a mask region that must be set, %",
              &punch_hole_settings::Mask_Fill_Percent),
    setting_row("CHoleDet.Fine_Step.Int", SettingType::kInt, 1, 64, "step of the fine search, pixels",
                &punch_hole_settings::Fine_Step),
    pixels_setting("CHoleDet.Margin.Int", "margin around a hole", &punch_hole_settings::Margin),
    setting_row("CHoleDet.Margin_Coe.Int", SettingType::kInt, 0, 1000, "weight of the margin in the hole confidence",
            &punch_hole_settings::Margin_Coe),
    level_setting("CHoleDet.Min_Hole_Conf.Int", "confidence a hole needs, %", &punch_hole_settings::Min_Hole_Conf),
    pixels_setting("CHoleDet.Min_Hole_Diameter.Int", "smallest hole diameter", &punch_hole_settings::Min_Hole_Diameter),
    pixels_setting("CHoleDet.Small_Hole_Diameter_Thr.Int", "diameter below which a hole is small",
               &punch_hole_settings::Small_Hole_Diameter_Thr),
    pixels_setting("CHoleDet.Max_Hole_Diameter.Int", "largest hole diameter", &punch_hole_settings::Max_Hole_Diameter),
    pixels_setting("CHoleDet.Max_Margin_Count.Int", "most margin pixels beside a hole",
               &punch_hole_settings::Max_Margin_Count),
    setting_row("CHoleDet.Min_Small_Holes.Int", SettingType::kInt, 0, kMaxHoles, "small holes that make a column",
            &punch_hole_settings::Min_Small_Holes),
    pixels_setting("CHoleDet.Mask_Width_Hole_Detect.Int", "width of the margin band searched",
               &punch_hole_settings::Mask_Width_Hole_Detect),
    setting_row("CHoleDet.Hole_Mask_Aspect_Ratio.Int", SettingType::kInt, 0, 1000,
                "widest aspect of a hole's mask region, tenths",
            &punch_hole_settings::Hole_Mask_Aspect_Ratio),
    level_setting("CHoleDet.Comp_Hole_Perc.Int", "share of a component that must be hole, %",
              &punch_hole_settings::Comp_Hole_Perc),
    pixels_setting("CHoleDet.Skip.Int", "border left out of the search", &punch_hole_settings::Skip),
};

}  // namespace

namespace CHoleDet {

// Enables the search if holes are to be filled or ignored, unless detection is flagged as done and
// no hardware is available. With done = 1 and hardware = 0 the answer is 0 whatever the other two
// say; with hardware = 1 they decide. Any nonzero value counts here, while the fill module accepts
// only 1.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t done = 0, hardware = 0, fill = 0, ignore = 0;
  // Replaces the parameter itself, so every read below goes to the image bag.
  int32_t r = get_current_image_bag(bag, 1, &bag);  // every key of the rule is the current image bag's
  if (r < 0) return r;
  if ((r = get_attribute_int(bag, "CHoleDet.Hole_Detection_Done.Bool", kAttributeValue, &done)) < 0) return r;
  if ((r = get_attribute_int(bag, kHardwareAvailableKey, kAttributeValue, &hardware)) < 0) return r;
  if (done != 0 && hardware == 0) return 0;
  if ((r = get_attribute_int(bag, kFillHolesKey, kAttributeValue, &fill)) < 0) return r;
  if ((r = get_attribute_int(bag, kIgnoreHolesKey, kAttributeValue, &ignore)) < 0) return r;
  *enabled = (fill != 0 || ignore != 0) ? 1 : 0;
  return 0;
}

// Starts from the record's defaults, so the result does not depend on what s held before.
int32_t Rql_LoadSettings(int32_t bag, punch_hole_settings* s) {
  *s = punch_hole_settings{};
  return pageprep::read_setting_rows<punch_hole_settings>(bag, kSettingRows, s);
}

// Lists the same rows that Rql_LoadSettings reads, which keeps the listing and the loading in
// step.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  pageprep::append_setting_infos<punch_hole_settings>(kSettingRows, out);
}

// Stores the count, the confident count, the threshold and then the packed records. It stops at
// the first failure, and values already written remain in the bag.
int32_t Rql_SaveResults(int32_t bag, punch_hole_results results) {
  // Limited to 0 to kMaxHoles, since the count steers the loops over the fixed holes array and the
  // byte buffer below.
  int32_t count = results.holes_found < 0 ? 0 : (results.holes_found > kMaxHoles ? kMaxHoles : results.holes_found);
  int32_t r = put_attribute_int(bag, kCountKey, kAttributeValue, count);
  if (r < 0) return r;
  int32_t confident = 0;
  for (int32_t i = 0; i < count; ++i) {
    confident += results.holes[i].type == kRoundHole || results.holes[i].type == kColumnHole ? 1 : 0;
  }
  if ((r = put_attribute_int(bag, kConfidentCountKey, kAttributeValue, confident)) < 0) return r;
  if ((r = put_attribute_int(bag, kThresholdKey, kAttributeValue, results.scanner_bkg_thr)) < 0) return r;
  uint8_t bytes[kMaxHoles * kHoleRecordBytes];
  for (int32_t i = 0; i < count; ++i) encode_hole_record(results.holes[i], bytes + i * kHoleRecordBytes);
  // Only the bytes in use are stored, so the length of the buffer tells a reader how many records
  // it really holds.
  return put_attribute_buffer(bag, kInfoKey, kAttributeValue, bytes, count * kHoleRecordBytes);
}

// A stored buffer shorter than the count claims yields only the whole
// records it holds: the rest are cleared and the count lowered, so that no
// reader paints records that were never stored.
int32_t Rql_LoadResults(int32_t bag, punch_hole_results* results) {
  // Clears all records first, so entries beyond the final count read as zero, also after an early
  // return.
  std::memset(results, 0, sizeof(*results));
  int32_t count = 0;
  int32_t r = get_attribute_int(bag, kCountKey, kAttributeValue, &count);
  if (r < 0) return r;
  // The stored count is limited before it is used to size the read, or a large value would run
  // past bytes and holes.
  count = count < 0 ? 0 : (count > kMaxHoles ? kMaxHoles : count);
  uint8_t thr = 0;
  if ((r = get_attribute_byte(bag, kThresholdKey, kAttributeValue, &thr)) < 0) return r;
  results->scanner_bkg_thr = thr;
  if (count > 0) {
    uint8_t bytes[kMaxHoles * kHoleRecordBytes] = {};
    // Holds the room wanted on the way in and is read as the stored length on the way out.
    int32_t size = count * kHoleRecordBytes;
    r = get_attribute_buffer(bag, kInfoKey, kAttributeValue, bytes, &size);
    if (r < 0) return r;
    if (r == kAttributeNotFound) size = 0;
    // Rounds down, so a buffer with two and a half records yields two.
    const int32_t whole = size < 0 ? 0 : size / kHoleRecordBytes;
    if (whole < count) count = whole;
    for (int32_t i = 0; i < count; ++i) decode_hole_record(bytes + i * kHoleRecordBytes, &results->holes[i]);
  }
  results->holes_found = count;
  return 0;
}

namespace {

// What run gathers about one side between reading, detecting and saving. results is borrowed: it
// points into the array that run allocates and frees. A side that is never read keeps present =
// false and is skipped.
struct side_input {
  int32_t image_bag = 0;
  int32_t side_bag = 0;
  bool present = false;
  bool done = false;
  image_record image{};
  punch_hole_settings settings;
  page_quad quad{};
  uint8_t background[3] = {0, 0, 0};
  punch_hole_results* results = nullptr;
};

// Loads just enough to decide whether the side needs work; settings and outline wait for
// prepare_side. Only a failed read of the done flag is returned as an error.
int32_t read_side(int32_t image_bag, side_input* side) {
  side->image_bag = image_bag;
  init_image_record(&side->image);
  int32_t done = 0;
  int32_t r = get_attribute_int(image_bag, kDoneKey, kAttributeValue, &done);
  if (r < 0) return r;
  side->done = done != 0;
  r = get_image_attribute(image_bag, kImageKey, &side->image);
  // Anything other than a found image with rows, a failed read included, makes the side count as
  // absent.
  side->present = r == kAttributeFound && side->image.rows != nullptr;
  return 0;
}

// Loads the settings and derives the outline and background colour that the search needs. It must
// follow read_side, which sets image_bag and the image.
int32_t prepare_side(side_input* side) {
  // The detection results lie in the side bag, which is derived from the image bag so that the two
  // always belong to the same side.
  side->side_bag = side->image_bag == kFrontImageBag ? kFrontSideBag : kBackSideBag;
  int32_t r = Rql_LoadSettings(side->image_bag, &side->settings);
  if (r < 0) return r;
  auto* detect = new (std::nothrow) page_detect_results;
  if (detect == nullptr) return kPpNoMemory;
  std::memset(detect, 0, sizeof(*detect));
  r = load_page_detect_results(side->side_bag, 0, detect, side->image);
  if (r >= 0) hole_outline_from_detection(side->image, *detect, &side->quad, side->background);
  // Reached whether or not the load worked, so the structure does not leak on an error.
  delete detect;
  return r < 0 ? r : 0;
}

// The done flag is written last. If saving the results fails, the side is not marked as done and a
// later run can try again.
int32_t save_side(side_input* side) {
  int32_t r = Rql_SaveResults(side->side_bag, *side->results);
  if (r < 0) return r;
  return put_attribute_int(side->image_bag, kDoneKey, kAttributeValue, 1);
}

// Reads both sides, then takes one of two routes: two present sides are searched together if
// either is not yet done, otherwise a single unfinished side is searched alone. Results are saved
// only after the detection has succeeded.
int32_t run(int32_t bag) {
  int32_t r = 0;
  int32_t current_bag = kFrontImageBag, other_bag = kBackImageBag, front = 1;
  if ((r = get_current_image_bag(bag, 1, &current_bag)) < 0) return r;
  if ((r = get_current_image_bag(bag, 0, &other_bag)) < 0) return r;
  if ((r = get_front_current_flag(bag, &front)) < 0) return r;
  side_input current, other;
  // One allocation serves both sides, zeroed so that a side nobody searches has no holes.
  auto* results = new (std::nothrow) punch_hole_results[2];
  if (results == nullptr) return map_module_error(kPpNoMemory);
  std::memset(results, 0, sizeof(punch_hole_results) * 2);
  current.results = &results[0];
  other.results = &results[1];
  // When both lookups name the same bag there is only one side. It is read once, into the slot
  // that the front flag selects, and the other slot stays absent.
  if (current_bag == other_bag) {
    r = read_side(current_bag, front == 1 ? &current : &other);
  } else {
    r = read_side(current_bag, &current);
    if (r >= 0) r = read_side(other_bag, &other);
  }
  // One unfinished side is enough to search both again, and both sets of stored results are then
  // replaced.
  if (r >= 0 && current.present && other.present && (!current.done || !other.done)) {
    r = prepare_side(&current);
    if (r >= 0) r = prepare_side(&other);
    if (r >= 0) {
      // The front side is passed first, whichever side is current: with front = 0, a is other and
      // b is current.
      side_input& a = front == 1 ? current : other;
      side_input& b = front == 1 ? other : current;
      const int32_t d = detect_page_holes(1, a.settings, &a.image, a.quad, a.background, a.results, b.settings,
                                          &b.image, b.quad, b.background, b.results);
      // An error on either side leaves both unsaved and unmarked.
      if (d < 0) r = map_module_error(d);
      else {
        r = save_side(&current);
        if (r >= 0) r = save_side(&other);
      }
    }
  } else if (r >= 0) {
    // Prefers the current side. If both are present and done, or none is present, this is null and
    // the run ends with success.
    side_input* one = current.present && !current.done ? &current : (other.present && !other.done ? &other : nullptr);
    if (one != nullptr) {
      r = prepare_side(one);
      if (r >= 0) {
        // With two_sides = 0 the second set is not used. The settings and outline are repeated
        // only because those parameters are passed by value and need something to copy.
        const int32_t d = detect_page_holes(0, one->settings, &one->image, one->quad, one->background, one->results,
                                            one->settings, nullptr, one->quad, one->background, nullptr);
        r = d < 0 ? map_module_error(d) : save_side(one);
      }
    }
  }
  // Every path after the allocation comes through here, which is why errors are carried in r and
  // not returned from inside the branches.
  delete[] results;
  return r < 0 ? r : 0;
}

}  // namespace

// Hands the enable rule and the work to the common module runner. The lambda copies bag, so it
// does not refer to this call's parameter.
int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CHoleDet.rql", GetRqlEnableFromAttributeStore, [bag] { return run(bag); });
}

}  // namespace CHoleDet

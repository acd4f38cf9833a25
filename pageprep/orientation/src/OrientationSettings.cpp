// The orientation module's switch and settings load; see
// OrientationSettings.h.
#include "pageprep/OrientationSettings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/SettingsTable.h"

namespace {

// Holds the orientation presets and turns an image bag's attributes into one orientation_settings
// record. General values sit in row tables shared by defaulting, reading and listing, while script
// keys are built from a slot name and a suffix. The slot number ties the parts together: it
// indexes names, presets and limits, and slot minus 1 is its bit in enabled_models.
// Rql_LoadSettings starts from the defaults, overlays the stored values and shifts the enabled
// models' thresholds last, since that needs the final mask and averaging count.
constexpr const char* kSlotNames[kOrientationSlotCount] = {nullptr,  "Latin",    "Chinese_Japanese",
                                                           "Korean", "Cyrillic", "Greek",
                                                           "Arabic", nullptr,    nullptr,
                                                           "User1",  "User2",    "User3",
                                                           "User4",  "User5",    "User6",
                                                           "User7",  "User8"};

// The presets of one slot. The three limits are copied into the settings arrays under the same
// index, while enabled becomes a bit of the mask.
struct SlotDefaults {
  int32_t confidence_thr;
  int32_t max_cross_perc;
  int32_t max_opp_perc;
  int32_t enabled;
};

// Entry 0 holds the general values; slots 7 and 8 carry no model.
constexpr SlotDefaults kSlotDefaults[kOrientationSlotCount] = {
    {80, 60, 80, 0}, {60, 95, 85, 1}, {80, 95, 34, 1}, {60, 70, 75, 1}, {60, 95, 48, 1}, {60, 70, 95, 1},
    {75, 60, 80, 1}, {0, 0, 0, 0},    {0, 0, 0, 0},    {75, 60, 80, 0}, {75, 60, 80, 0}, {75, 60, 80, 0},
    {75, 60, 80, 0}, {75, 60, 80, 0}, {75, 60, 80, 0}, {75, 60, 80, 0}, {75, 60, 80, 0}};

// The range test comes first, so an index outside the table is never read. Slots 0, 7 and 8 have
// no name and give false.
bool has_model(int32_t slot) { return slot >= 1 && slot < kOrientationSlotCount && kSlotNames[slot] != nullptr; }

// Needs a slot for which has_model holds, as a null name must not be joined to a string. Slot 3
// with "_Enabled.Bool" gives "CAOrient.Korean_Enabled.Bool".
std::string slot_key(int32_t slot, const char* what) { return std::string("CAOrient.") + kSlotNames[slot] + what; }

using pageprep::kNoRangeHi;
using pageprep::kNoRangeLo;
using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<orientation_settings>;

// The ranges: a switch, a count or size that is only compared, and the
// scripts' thresholds and shares (compared, and moved in 64 bits) take any
// value; a share in per cent lies within kLevelReach, a divisor of the
// page's side and a ratio of a component's sides within kMaxPixelsAt300,
// an angle within one turn.
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;
constexpr double kShare = pageprep::kLevelReach, kPixels = pageprep::kMaxPixelsAt300;
constexpr double kMostDegrees = 360;

constexpr Row flag_row(const char* key, int32_t orientation_settings::*field, int32_t preset, const char* meaning) {
  return Row{SettingInfo{key, SettingType::kBool, static_cast<double>(preset), kAnyLow, kAnyHigh, meaning}, field};
}
// Rows that name no range accept any integer. A row whose value needs a bound must pass both ends
// itself.
constexpr Row int_row(const char* key, int32_t orientation_settings::*field, int32_t preset, const char* meaning,
                      double lo = kAnyLow, double hi = kAnyHigh) {
  return Row{SettingInfo{key, SettingType::kInt, static_cast<double>(preset), lo, hi, meaning}, field};
}
// The integer field pointer is null, and the double field pointer takes the place after it. The
// range starts at 0, so these ratios cannot be negative, unlike the integer shares.
constexpr Row double_row(const char* key, double orientation_settings::*field, double preset, const char* meaning) {
  return Row{SettingInfo{key, SettingType::kDouble, preset, 0, kPixels, meaning}, nullptr, field};
}

constexpr Row kFlagRows[] = {
    flag_row("CAOrient.Try_Other_Polarity.Bool", &orientation_settings::Try_Other_Polarity, 1,
             "Try the inverted page when the first polarity is not confident."),
    flag_row("CAOrient.Always_Try_Both_Polarities.Bool", &orientation_settings::Always_Try_Both_Polarities, 0,
             "Always judge both polarities."),
    flag_row("CAOrient.Invert_Image.Bool", &orientation_settings::Invert_Image, 0, "Judge the inverted page."),
    flag_row("CAOrient.Force_Orientation_Decision.Bool", &orientation_settings::Force_Orientation_Decision, 1,
             "Decide a turn even without confidence."),
    flag_row("CAOrient.If_Not_Confident_Use_Other_Side.Bool", &orientation_settings::If_Not_Confident_Use_Other_Side, 1,
             "Take the other side's turn when this side is not confident."),
};

// The general integers; the general threshold, cross and opposite shares
// are read in slot 0 (see the slot table below).
constexpr Row kIntegerRows[] = {
    int_row("CAOrient.Speed_Accuracy.Int", &orientation_settings::Speed_Accuracy, 40, "Speed against accuracy."),
    int_row("CAOrient.Num_Act_To_Avg.Int", &orientation_settings::Num_Act_To_Avg, 2,
            "Network runs averaged per component."),
    int_row("CAOrient.Min_Comp_Count.Int", &orientation_settings::Min_Comp_Count, 30, "Least components judged."),
    int_row("CAOrient.Min_Acceptance_Count.Int", &orientation_settings::Min_Acceptance_Count, 8,
            "Least components accepted."),
    int_row("CAOrient.Max_Transitions_Complex.Int", &orientation_settings::Max_Transitions_Complex, 6,
            "Most transitions of a complex component."),
    int_row("CAOrient.Max_Transitions_Simple.Int", &orientation_settings::Max_Transitions_Simple, 3,
            "Most transitions of a simple component."),
    int_row("CAOrient.Min_Width_Height.Int", &orientation_settings::Min_Width_Height, 10,
            "Least width and height of a component."),
    int_row("CAOrient.Max_Blackness_Perc.Int", &orientation_settings::Max_Blackness_Perc, 75,
            "Most black share of a component.", -kShare, kShare),
    int_row("CAOrient.Min_Blackness_Perc.Int", &orientation_settings::Min_Blackness_Perc, 4,
            "Least black share of a component.", -kShare, kShare),
    int_row("CAOrient.Max_Comp_Page_Ratio.Int", &orientation_settings::Max_Comp_Page_Ratio, 4,
            "Most size of a component against the page.", -kPixels, kPixels),
    int_row("CAOrient.Min_Pixels.Int", &orientation_settings::Min_Pixels, 20, "Least pixels of a component."),
    int_row("CAOrient.Thr_Angle_Dev_45.Int", &orientation_settings::Thr_Angle_Dev_45, 25,
            "Deviation from 45 degrees that marks a slanted component.", -kMostDegrees, kMostDegrees),
};

constexpr Row kDoubleRows[] = {
    double_row("CAOrient.Max_WH_HW_Ratio.Double", &orientation_settings::Max_WH_HW_Ratio, 3.0,
               "Most width to height ratio of a component."),
    double_row("CAOrient.Aspect_Ratio_Allow.Double", &orientation_settings::Aspect_Ratio_Allow, 0.2,
               "Aspect ratio share allowed."),
    double_row("CAOrient.Aspect_Ratio_Kill.Double", &orientation_settings::Aspect_Ratio_Kill, 0.05,
               "Aspect ratio share that rejects."),
};

// The general rows, in reading order.
constexpr std::span<const Row> kGeneralRows[] = {kFlagRows, kIntegerRows, kDoubleRows};

// The settings of each script slot: "CAOrient.<slot name><suffix>". Slot 0
// has keys of its own (the general values).
struct SlotKey {
  // Joined directly to the slot name, so it carries its own leading underscore. For the file key
  // it is only the middle part, as user_file_key adds the number and ending.
  const char* suffix;
  SettingType type;
  const char* meaning;
};
constexpr SlotKey kSlotEnabled{"_Enabled.Bool", SettingType::kBool, "Judge with this script's network."};
constexpr SlotKey kSlotConfidence{"_Confidence_Thr.Int", SettingType::kInt, "Least confidence of this script."};
constexpr SlotKey kSlotCross{"_Max_Cross_Perc.Int", SettingType::kInt, "Most cross share of this script."};
constexpr SlotKey kSlotOpposite{"_Max_Opp_Perc.Int", SettingType::kInt, "Most opposite share of this script."};
constexpr SlotKey kSlotComplex{"_Complex.Bool", SettingType::kBool, "The user network judges complex components."};
// "_Filename<n>.Str", n counting the user slots from 1.
constexpr SlotKey kSlotFile{"_Filename", SettingType::kText, "The user network's file, under the model folder."};
// The order must match the pointer array in Rql_LoadSettings, which pairs the two by index. The
// presets 80, 60 and 80 repeat entry 0 of kSlotDefaults. Loading starts from that entry while the
// listing shows these, so a change must be made in both places.
constexpr SettingInfo kGeneralSlotInfos[] = {
    {"CAOrient.Confidence_Threshold.Int", SettingType::kInt, 80, kAnyLow, kAnyHigh, "Least confidence, all scripts."},
    {"CAOrient.Max_Cross_Perc.Int", SettingType::kInt, 60, kAnyLow, kAnyHigh, "Most cross share, all scripts."},
    {"CAOrient.Max_Opposite_Perc.Int", SettingType::kInt, 80, kAnyLow, kAnyHigh, "Most opposite share, all scripts."},
};

// The module's switch, which the operations text sets, and the scanner's
// own orientation.
constexpr SettingInfo kEnableInfo{"DetectOrientation.Enable",     SettingType::kBool, 0, kAnyLow, kAnyHigh,
                                  "Find the page's quarter turn."};
constexpr SettingInfo kHardwareDoneInfo{
    "DetectOrientation.HW.Complete",         SettingType::kBool, 0, kAnyLow, kAnyHigh,
    "The scanner has found the turn itself."};

// For user slots only, since the number is counted from kFirstUserSlot. The first one gives
// "CAOrient.User1_Filename1.Str", so the number appears twice in the key.
std::string user_file_key(int32_t slot) {
  return std::string("CAOrient.") + kSlotNames[slot] + kSlotFile.suffix + std::to_string(slot - kFirstUserSlot + 1) +
         ".Str";
}

// One lookup into an integer field; a negative store result is passed on.
int32_t read_int(int32_t bag, const std::string& key, int32_t* field) {
  const int32_t r = get_attribute_int(bag, key.c_str(), kAttributeValue, field);
  return r < 0 ? r : 0;
}

}  // namespace

// Returns null for a slot that is out of range or has no model, so callers must test the result
// before using it as text.
const char* orientation_slot_name(int32_t slot) { return has_model(slot) ? kSlotNames[slot] : nullptr; }

// Builds a full record without touching the store. The thresholds are the plain presets here; the
// shift for averaging is applied only in Rql_LoadSettings.
orientation_settings default_orientation_settings() {
  orientation_settings s{};
  for (std::span<const Row> rows : kGeneralRows) pageprep::apply_setting_defaults(rows, &s);
  for (int32_t slot = 0; slot < kOrientationSlotCount; ++slot) {
    s.Confidence_Thr[slot] = kSlotDefaults[slot].confidence_thr;
    s.Max_Cross_Perc[slot] = kSlotDefaults[slot].max_cross_perc;
    s.Max_Opp_Perc[slot] = kSlotDefaults[slot].max_opp_perc;
    // Entry 0 must stay disabled in the table, because its shift count would be -1. With slots 1
    // to 6 enabled, bits 0 to 5 are set and the mask is 63.
    if (kSlotDefaults[slot].enabled) s.enabled_models |= 1u << (slot - 1);
  }
  // The copy is unbounded, so kUnusedModelFile and its end mark must fit the name field.
  for (auto& name : s.user_model_file) std::strcpy(name, kUnusedModelFile);
  return s;
}

namespace CAOrient {

// Reports 1 only if the switch is on and the scanner has not found the turn itself. On a failed
// lookup the output stays 0, so a caller that looks only at it skips the stage.
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  // Both flags are read from the image bag found here, not from the bag passed in.
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  int32_t enable = 0;
  int32_t hardware_done = 0;
  r = get_attribute_int(image_bag, kEnableInfo.key, kAttributeValue, &enable);
  if (r < 0) return r;
  r = get_attribute_int(image_bag, kHardwareDoneInfo.key, kAttributeValue, &hardware_done);
  if (r < 0) return r;
  *enabled = (enable != 0 && hardware_done == 0) ? 1 : 0;
  return 0;
}

// Overwrites the whole record, so nothing the caller put in it survives. The first negative store
// result ends the load and leaves the record partly filled and its thresholds unshifted; callers
// must then not use it.
int32_t Rql_LoadSettings(int32_t bag, orientation_settings* settings, const char* file_prefix) {
  orientation_settings& s = *settings;
  s = default_orientation_settings();
  // Takes the flags and integers by their position in kGeneralRows. The doubles follow after the
  // general limits, so reordering that table would change what is read here.
  for (std::span<const Row> rows : {kGeneralRows[0], kGeneralRows[1]}) {
    if (const int32_t r = pageprep::read_setting_rows(bag, rows, &s); r < 0) return r;
  }
  int32_t* const general[] = {&s.Confidence_Thr[0], &s.Max_Cross_Perc[0], &s.Max_Opp_Perc[0]};
  // Entry 0 of the three arrays takes the general limits. They are not copied to the script slots,
  // which keep their own presets and keys.
  for (size_t k = 0; k < std::size(general); ++k) {
    if (const int32_t r = read_int(bag, kGeneralSlotInfos[k].key, general[k]); r < 0) return r;
  }
  // A double that is not finite keeps its default.
  if (const int32_t r = pageprep::read_setting_rows<orientation_settings>(bag, kDoubleRows, &s); r < 0) return r;

  // The defaults have already set bits. Starting again from zero lets a stored 0 switch off a
  // script that is enabled by preset.
  s.enabled_models = 0;
  for (int32_t slot = 1; slot < kOrientationSlotCount; ++slot) {
    if (!has_model(slot)) continue;
    // Starts from the preset, so that value stands if the lookup leaves the variable untouched.
    int32_t enabled = kSlotDefaults[slot].enabled;
    if (const int32_t r = read_int(bag, slot_key(slot, kSlotEnabled.suffix), &enabled); r < 0) return r;
    // Only the exact value 1 enables a model; any other number, such as 2, leaves it off.
    if (enabled == 1) s.enabled_models |= 1u << (slot - 1);
    if (const int32_t r = read_int(bag, slot_key(slot, kSlotConfidence.suffix), &s.Confidence_Thr[slot]); r < 0)
      return r;
    if (const int32_t r = read_int(bag, slot_key(slot, kSlotCross.suffix), &s.Max_Cross_Perc[slot]); r < 0) return r;
    if (const int32_t r = read_int(bag, slot_key(slot, kSlotOpposite.suffix), &s.Max_Opp_Perc[slot]); r < 0) return r;
  }

  const std::string prefix = file_prefix != nullptr ? file_prefix : "";
  // User models are counted from 0 in the file and complex arrays but from kFirstUserSlot in the
  // limit arrays, so n and slot must not be mixed up.
  for (int32_t n = 0; n < kUserModelCount; ++n) {
    const int32_t slot = kFirstUserSlot + n;
    char value[kModelFileNameSize];
    std::strcpy(value, kUnusedModelFile);
    const std::string name_key = user_file_key(slot);
    if (const int32_t r = get_attribute_string(bag, name_key.c_str(), kAttributeValue, value, sizeof value); r < 0)
      return r;
    // Cut to one byte less than the field. As the field is zeroed first, even a cut name keeps its
    // end mark. A long prefix takes room from the name, which is shortened at its end.
    const std::string path = (prefix + value).substr(0, kModelFileNameSize - 1);
    std::memset(s.user_model_file[n], 0, kModelFileNameSize);
    std::memcpy(s.user_model_file[n], path.data(), path.size());
    if (const int32_t r = read_int(bag, slot_key(slot, kSlotComplex.suffix), &s.user_model_complex[n]); r < 0) return r;
  }

  // The averaging of Num_Act_To_Avg evaluations flattens the score margins;
  // the thresholds of the enabled models follow.
  const int64_t shift = 3 - 3 * int64_t{s.Num_Act_To_Avg};
  // Runs after all limits and the averaging count have been read. Disabled models and the general
  // threshold in slot 0 keep their values.
  for (int32_t slot = 1; slot < kOrientationSlotCount; ++slot) {
    if (!(s.enabled_models & (1u << (slot - 1)))) continue;
    // With Num_Act_To_Avg at 2 the shift is 3 - 6 = -3, so the Latin preset of 60 becomes 57. A
    // count of 1 gives a shift of 0.
    const int64_t moved = s.Confidence_Thr[slot] + shift;
    // The sum is formed in 64 bits and held to the 32-bit range, so an extreme stored threshold or
    // count cannot wrap round to the other sign.
    s.Confidence_Thr[slot] = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
  }
  return 0;
}

// Appends to the list without clearing it, so several modules can share one. The order is general
// rows, general limits, script slots and last the two switches.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  for (std::span<const Row> rows : kGeneralRows) pageprep::append_setting_infos(rows, out);
  out->insert(out->end(), std::begin(kGeneralSlotInfos), std::end(kGeneralSlotInfos));
  for (int32_t slot = 1; slot < kOrientationSlotCount; ++slot) {
    if (!has_model(slot)) continue;
    // The listed confidence is the preset before the averaging shift. Latin shows 60 here although
    // a load with default values ends at 57.
    const SlotDefaults& preset = kSlotDefaults[slot];
    const std::pair<const SlotKey*, int32_t> keys[] = {{&kSlotEnabled, preset.enabled},
                                                       {&kSlotConfidence, preset.confidence_thr},
                                                       {&kSlotCross, preset.max_cross_perc},
                                                       {&kSlotOpposite, preset.max_opp_perc}};
    for (const auto& [key, value] : keys) {
      // The key is built in a temporary string that is gone after this statement, so it goes
      // through lasting_setting_key before the entry keeps it.
      out->push_back(SettingInfo{pageprep::lasting_setting_key(slot_key(slot, key->suffix)), key->type,
                                 static_cast<double>(value), kAnyLow, kAnyHigh, key->meaning});
    }
    // The built-in scripts end here; the complex switch and the file name exist for user slots
    // only.
    if (slot < kFirstUserSlot) continue;
    out->push_back(SettingInfo{pageprep::lasting_setting_key(slot_key(slot, kSlotComplex.suffix)), kSlotComplex.type, 0,
                               kAnyLow, kAnyHigh, kSlotComplex.meaning});
    // A text setting has no numeric preset or bounds, so the preset is a plain 0 and the range is
    // the no-range pair.
    out->push_back(SettingInfo{pageprep::lasting_setting_key(user_file_key(slot)), kSlotFile.type, 0, kNoRangeLo,
                               kNoRangeHi, kSlotFile.meaning});
  }
  out->push_back(kEnableInfo);
  out->push_back(kHardwareDoneInfo);
}

}  // namespace CAOrient

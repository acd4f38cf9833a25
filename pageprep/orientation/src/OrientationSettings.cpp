// The orientation module's switch and settings load; see
// OrientationSettings.h.
#include "pageprep/OrientationSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pageprep/AttributeStore.h"

namespace {

constexpr const char* kSlotNames[kOrientationSlotCount] = {
    nullptr, "Latin", "Chinese_Japanese", "Korean", "Cyrillic", "Greek", "Arabic", nullptr, nullptr,
    "User1", "User2", "User3", "User4", "User5", "User6", "User7", "User8"};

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

bool has_model(int32_t slot) { return slot >= 1 && slot < kOrientationSlotCount && kSlotNames[slot] != nullptr; }

std::string slot_key(int32_t slot, const char* what) {
  return std::string("CAOrient.") + kSlotNames[slot] + what;
}

// One lookup into an integer field; a negative store result is passed on.
int32_t read_int(int32_t bag, const std::string& key, int32_t* field) {
  const int32_t r = get_attribute_int(bag, key.c_str(), kAttributeValue, field);
  return r < 0 ? r : 0;
}

int32_t read_double(int32_t bag, const char* key, double* field) {
  const int32_t r = get_attribute_double(bag, key, kAttributeValue, field);
  return r < 0 ? r : 0;
}

}  // namespace

const char* orientation_slot_name(int32_t slot) { return has_model(slot) ? kSlotNames[slot] : nullptr; }

orientation_settings default_orientation_settings() {
  orientation_settings s{};
  s.Speed_Accuracy = 40;
  s.Num_Act_To_Avg = 2;
  s.Min_Comp_Count = 30;
  s.Min_Acceptance_Count = 8;
  for (int32_t slot = 0; slot < kOrientationSlotCount; ++slot) {
    s.Confidence_Thr[slot] = kSlotDefaults[slot].confidence_thr;
    s.Max_Cross_Perc[slot] = kSlotDefaults[slot].max_cross_perc;
    s.Max_Opp_Perc[slot] = kSlotDefaults[slot].max_opp_perc;
    if (kSlotDefaults[slot].enabled) s.enabled_models |= 1u << (slot - 1);
  }
  s.Max_Transitions_Complex = 6;
  s.Max_Transitions_Simple = 3;
  s.Min_Width_Height = 10;
  s.Max_Blackness_Perc = 75;
  s.Min_Blackness_Perc = 4;
  s.Max_Comp_Page_Ratio = 4;
  s.Min_Pixels = 20;
  s.Thr_Angle_Dev_45 = 25;
  s.Max_WH_HW_Ratio = 3.0;
  s.Aspect_Ratio_Allow = 0.2;
  s.Aspect_Ratio_Kill = 0.05;
  s.Try_Other_Polarity = 1;
  s.Always_Try_Both_Polarities = 0;
  s.Invert_Image = 0;
  s.Force_Orientation_Decision = 1;
  s.If_Not_Confident_Use_Other_Side = 1;
  for (auto& name : s.user_model_file) std::strcpy(name, kUnusedModelFile);
  return s;
}

namespace CAOrient {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  int32_t enable = 0;
  int32_t hardware_done = 0;
  r = get_attribute_int(image_bag, "DetectOrientation.Enable", kAttributeValue, &enable);
  if (r < 0) return r;
  r = get_attribute_int(image_bag, "DetectOrientation.HW.Complete", kAttributeValue, &hardware_done);
  if (r < 0) return r;
  *enabled = (enable != 0 && hardware_done == 0) ? 1 : 0;
  return 0;
}

int32_t Rql_LoadSettings(int32_t bag, orientation_settings* settings, const char* file_prefix) {
  orientation_settings& s = *settings;
  s = default_orientation_settings();
  const std::pair<const char*, int32_t*> flags[] = {
      {"CAOrient.Try_Other_Polarity.Bool", &s.Try_Other_Polarity},
      {"CAOrient.Always_Try_Both_Polarities.Bool", &s.Always_Try_Both_Polarities},
      {"CAOrient.Invert_Image.Bool", &s.Invert_Image},
      {"CAOrient.Force_Orientation_Decision.Bool", &s.Force_Orientation_Decision},
      {"CAOrient.If_Not_Confident_Use_Other_Side.Bool", &s.If_Not_Confident_Use_Other_Side}};
  for (const auto& [key, field] : flags)
    if (const int32_t r = read_int(bag, key, field); r < 0) return r;
  const std::pair<const char*, int32_t*> integers[] = {
      {"CAOrient.Speed_Accuracy.Int", &s.Speed_Accuracy},
      {"CAOrient.Num_Act_To_Avg.Int", &s.Num_Act_To_Avg},
      {"CAOrient.Min_Comp_Count.Int", &s.Min_Comp_Count},
      {"CAOrient.Min_Acceptance_Count.Int", &s.Min_Acceptance_Count},
      {"CAOrient.Confidence_Threshold.Int", &s.Confidence_Thr[0]},
      {"CAOrient.Max_Cross_Perc.Int", &s.Max_Cross_Perc[0]},
      {"CAOrient.Max_Opposite_Perc.Int", &s.Max_Opp_Perc[0]},
      {"CAOrient.Max_Transitions_Complex.Int", &s.Max_Transitions_Complex},
      {"CAOrient.Max_Transitions_Simple.Int", &s.Max_Transitions_Simple},
      {"CAOrient.Min_Width_Height.Int", &s.Min_Width_Height},
      {"CAOrient.Max_Blackness_Perc.Int", &s.Max_Blackness_Perc},
      {"CAOrient.Min_Blackness_Perc.Int", &s.Min_Blackness_Perc},
      {"CAOrient.Max_Comp_Page_Ratio.Int", &s.Max_Comp_Page_Ratio},
      {"CAOrient.Min_Pixels.Int", &s.Min_Pixels},
      {"CAOrient.Thr_Angle_Dev_45.Int", &s.Thr_Angle_Dev_45}};
  for (const auto& [key, field] : integers)
    if (const int32_t r = read_int(bag, key, field); r < 0) return r;
  const std::pair<const char*, double*> doubles[] = {
      {"CAOrient.Max_WH_HW_Ratio.Double", &s.Max_WH_HW_Ratio},
      {"CAOrient.Aspect_Ratio_Allow.Double", &s.Aspect_Ratio_Allow},
      {"CAOrient.Aspect_Ratio_Kill.Double", &s.Aspect_Ratio_Kill}};
  for (const auto& [key, field] : doubles)
    if (const int32_t r = read_double(bag, key, field); r < 0) return r;

  s.enabled_models = 0;
  for (int32_t slot = 1; slot < kOrientationSlotCount; ++slot) {
    if (!has_model(slot)) continue;
    int32_t enabled = kSlotDefaults[slot].enabled;
    if (const int32_t r = read_int(bag, slot_key(slot, "_Enabled.Bool"), &enabled); r < 0) return r;
    if (enabled == 1) s.enabled_models |= 1u << (slot - 1);
    if (const int32_t r = read_int(bag, slot_key(slot, "_Confidence_Thr.Int"), &s.Confidence_Thr[slot]); r < 0)
      return r;
    if (const int32_t r = read_int(bag, slot_key(slot, "_Max_Cross_Perc.Int"), &s.Max_Cross_Perc[slot]); r < 0)
      return r;
    if (const int32_t r = read_int(bag, slot_key(slot, "_Max_Opp_Perc.Int"), &s.Max_Opp_Perc[slot]); r < 0)
      return r;
  }

  const std::string prefix = file_prefix != nullptr ? file_prefix : "";
  for (int32_t n = 0; n < kUserModelCount; ++n) {
    const int32_t slot = kFirstUserSlot + n;
    char value[kModelFileNameSize];
    std::strcpy(value, kUnusedModelFile);
    const std::string name_key = slot_key(slot, "_Filename") + std::to_string(n + 1) + ".Str";
    if (const int32_t r = get_attribute_string(bag, name_key.c_str(), kAttributeValue, value, sizeof value); r < 0)
      return r;
    const std::string path = (prefix + value).substr(0, kModelFileNameSize - 1);
    std::memset(s.user_model_file[n], 0, kModelFileNameSize);
    std::memcpy(s.user_model_file[n], path.data(), path.size());
    if (const int32_t r = read_int(bag, slot_key(slot, "_Complex.Bool"), &s.user_model_complex[n]); r < 0) return r;
  }

  // The averaging of Num_Act_To_Avg evaluations flattens the score margins;
  // the thresholds of the enabled models follow.
  const int64_t shift = 3 - 3 * int64_t{s.Num_Act_To_Avg};
  for (int32_t slot = 1; slot < kOrientationSlotCount; ++slot) {
    if (!(s.enabled_models & (1u << (slot - 1)))) continue;
    const int64_t moved = s.Confidence_Thr[slot] + shift;
    s.Confidence_Thr[slot] = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
  }
  return 0;
}

}  // namespace CAOrient

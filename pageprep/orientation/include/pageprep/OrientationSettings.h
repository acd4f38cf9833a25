// The orientation module's switch and settings record, as the bitonal
// conversion and the orientation stage read them.
//
// The record holds one entry per network model slot for the per-model
// thresholds: slot 1 Latin, 2 Chinese_Japanese, 3 Korean, 4 Cyrillic,
// 5 Greek, 6 Arabic, 7 and 8 without a model (never read or written), 9 to
// 16 the user models User1 to User8. Entry 0 of each array is the general
// value of the same name, used only when no model could be chosen.
//
// The load reads, from the bag it is given, the five polarity and decision
// flags, the general integers and doubles, then per script slot its
// "_Enabled", "_Confidence_Thr", "_Max_Cross_Perc" and "_Max_Opp_Perc" keys,
// then per user model its file name and "_Complex" key. At the end every
// enabled slot's confidence threshold moves by 3 - 3 x Num_Act_To_Avg, which
// makes up for the averaging of that many quarter-turned evaluations.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"

inline constexpr int32_t kOrientationSlotCount = 17;  // slot 0 and model slots 1..16
inline constexpr int32_t kUserModelCount = 8;
inline constexpr int32_t kFirstUserSlot = 9;
inline constexpr int32_t kModelFileNameSize = 256;
inline constexpr const char* kUnusedModelFile = "NOT_USED";

struct orientation_settings {
  int32_t Speed_Accuracy;
  int32_t Num_Act_To_Avg;
  int32_t Min_Comp_Count;
  int32_t Min_Acceptance_Count;
  int32_t Confidence_Thr[kOrientationSlotCount];  // entry 0: "Confidence_Threshold"
  int32_t Max_Cross_Perc[kOrientationSlotCount];
  int32_t Max_Opp_Perc[kOrientationSlotCount];    // entry 0: "Max_Opposite_Perc"
  int32_t Max_Transitions_Complex;
  int32_t Max_Transitions_Simple;
  int32_t Min_Width_Height;
  int32_t Max_Blackness_Perc;
  int32_t Min_Blackness_Perc;
  int32_t Max_Comp_Page_Ratio;
  int32_t Min_Pixels;
  int32_t Thr_Angle_Dev_45;
  double Max_WH_HW_Ratio;
  double Aspect_Ratio_Allow;
  double Aspect_Ratio_Kill;
  int32_t Try_Other_Polarity;
  int32_t Always_Try_Both_Polarities;
  int32_t Invert_Image;
  int32_t Force_Orientation_Decision;
  int32_t If_Not_Confident_Use_Other_Side;
  uint32_t enabled_models;  // bit s - 1 for slot s
  char user_model_file[kUserModelCount][kModelFileNameSize];
  int32_t user_model_complex[kUserModelCount];
};

// The name part of the keys of slot s ("Latin", ..., "User8"); null for the
// slots 0, 7 and 8, which have no keys of their own.
const char* orientation_slot_name(int32_t slot);

// The record as it is before any key is read (every default of the table).
orientation_settings default_orientation_settings();

namespace CAOrient {

// 1 when "DetectOrientation.Enable" of the current image bag is not 0 and
// "DetectOrientation.HW.Complete" there is 0 (the scanner has not turned
// the page already); else 0. Returns 0 or the negative code of a failed
// lookup (then *enabled stays 0).
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);

// Fills the record from the bag; each user model path is file_prefix
// followed by its key's value ("NOT_USED" when absent), cut to 255
// characters. Returns 0 or the first negative lookup result (the record is
// then filled as far as the load got).
int32_t Rql_LoadSettings(int32_t bag, orientation_settings* settings, const char* file_prefix);
// Adds the infos of every key the loader and the switch read.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);

}  // namespace CAOrient

// The operations text; see OperationsText.h.
#include "pageprep/OperationsText.h"

#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/SettingsFiles.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/TextRules.h"

namespace {

// Turns the operations text, a string of flags such as "_DoBinarization_", into attributes in the
// store. Flags are found by substring search, so their order in the text mostly does not matter.
// Two functions translate flags into switches; a third loads settings files and single settings
// named in angle brackets, in the order they appear. The results go to kJobBag, apart from the
// front side marker. A bad rotation number is returned as an error, while settings that fail to
// load only add a warning to the message buffer.
constexpr const char* kRotationFlag = "_Do90DegreeRotation_";
constexpr const char* kSettingsFlag = "_LoadSettingsFile_";
// One past the largest real turn count, 3, so it also serves as the upper bound of the range
// check.
constexpr int32_t kAutomaticOrientation = 4;
constexpr int32_t kQuarterTurnsPerTurn = 4;

// "output_image_color_format" and "input_image_color_format" values.
constexpr int32_t kColourFormat = 1;
constexpr int32_t kGrayFormat = 2;
constexpr int32_t kBitonalFormat = 3;

// A suffix that names a settings file, and the length of one.
constexpr size_t kFileSuffixLength = 4;

void put_job_int(const char* key, int32_t value) { put_attribute_int(kJobBag, key, kAttributeValue, value); }

// Each entry: a flag and the attributes it switches on.
struct SimpleFlag {
  const char* flag;
  // A null entry marks an unused slot, for flags that switch on a single attribute.
  const char* keys[2];
};

constexpr SimpleFlag kFlagsBeforeBinarization[] = {
    {"_DoHealthAnalysis_", {"CHealth.Enable", nullptr}},
    {"_DoColorDetection_", {"ColorDetect.Enable", nullptr}},
};

constexpr SimpleFlag kFlagsAfterBinarization[] = {
    {"_DoBorderCrop_", {"EdgeCleanup.enable", nullptr}},
    {"_DoBlankPageDetection_", {"Nivra.Blank.Page.Deletion.Enable", nullptr}},
    {"_DoScannerBkgFill_", {"CSBkgDet.Enable", "CSBkgFil.Enable"}},
};

// A missing flag writes nothing, not 0, so the attribute keeps whatever state it had.
void write_simple_flags(const char* operations, const SimpleFlag* flags, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!has_flag(operations, flags[i].flag)) continue;
    for (const char* key : flags[i].keys) {
      if (key != nullptr) put_job_int(key, 1);
    }
  }
}

// Reads the number that directly follows the first rotation flag; without the flag nothing is
// written. "_Do90DegreeRotation_1" on a two-sided sheet stores 1 for the front and (4 - 1) % 4 = 3
// for the back. The modulo keeps 0 at 0 instead of 4.
int32_t write_rotation(const char* operations, int32_t two_sided) {
  const char* flag = std::strstr(operations, kRotationFlag);
  if (flag == nullptr) return 0;
  const int32_t turns = parse_decimal_int(flag + std::strlen(kRotationFlag));
  put_job_int("CRotate.Enable", 1);
  // Handled before the range check: 4 asks for detection, so no fixed turn is stored for either
  // side.
  if (turns == kAutomaticOrientation) {
    put_job_int("DetectOrientation.Enable", 1);
    return 0;
  }
  if (turns < 0 || turns > kAutomaticOrientation) return kBadRotationNumber;
  put_job_int("DetectOrientation.Found.Front", turns);
  // The back of a sheet turned by n quarter turns turns the other way.
  if (two_sided) put_job_int("DetectOrientation.Found.back", (kQuarterTurnsPerTurn - turns) % kQuarterTurnsPerTurn);
  return 0;
}

// The suffix decides the kind of item: .ini and .xml, in any letter case, are loaded as files
// under the name without brackets. Anything else is parsed as one setting, brackets included. The
// views end in the middle of the operations text, so terminated copies are made for the loaders.
void load_one_item(std::string_view item, std::string_view bracketed, char* message_buffer, int32_t message_size) {
  const bool file_named = item.size() >= kFileSuffixLength;
  const bool ini = file_named && ends_with_nocase(item, ".ini");
  const bool xml = file_named && ends_with_nocase(item, ".xml");
  const bool too_long = item.size() > kMaxSettingsItemLength;
  if (ini || xml) {
    const std::string name(item);
    // Starts as a failure, so a name that is too long reaches the warning without a load being
    // tried.
    int32_t result = 1;
    if (!too_long) result = ini ? load_bag_text_file(kJobBag, name.c_str()) : load_settings_xml_file(kJobBag, name.c_str());
    if (result != 0) {
      append_message(message_buffer, message_size,
                     "\n   Warning: Problem loading settings file " + name + "\n");
    }
    return;
  }
  const std::string text(bracketed);
  const char* cursor = text.c_str();
  const int32_t result = too_long ? kSettingsMalformedItem : parse_property_item(kJobBag, &cursor);
  if (result != 0) {
    append_message(message_buffer, message_size, "\n   Warning: Problem loading setting: " + text + "\n");
  }
}

}  // namespace

// Appends the whole text or nothing, never a cut-off part. Callers get no sign that a message was
// dropped.
void append_message(char* buffer, int32_t size, std::string_view text) {
  if (buffer == nullptr || size <= 0) return;
  const size_t capacity = static_cast<size_t>(size);
  const void* end = std::memchr(buffer, '\0', capacity);
  if (end == nullptr) return;  // no terminator within the size: nothing can be appended safely
  const size_t used = static_cast<size_t>(static_cast<const char*>(end) - buffer);
  // The terminator needs a byte as well: with size 10 and 4 bytes used, 5 more fit but 6 do not.
  if (used + text.size() >= capacity) return;
  std::memcpy(buffer + used, text.data(), text.size());
  buffer[used + text.size()] = '\0';
}

bool has_flag(const char* operations, const char* flag) {
  return operations != nullptr && std::strstr(operations, flag) != nullptr;
}

// Writes the switches for page detection, cropping and deskewing. auto_crop and auto_deskew_edges
// get an explicit 0 when not asked for, whereas auto_deskew and auto_deskew_content are written
// only when wanted.
void write_job_attributes(const char* operations, int32_t two_sided) {
  put_attribute_int(kFrontSideBag, "front_side.Bool", kAttributeValue, 1);
  if (two_sided) put_job_int("scan_duplex", 1);
  put_job_int(kPageDetectionSwitchKey, 1);
  put_job_int("auto_crop", has_flag(operations, "_DoCropCorrection_") ? 1 : 0);
  put_job_int("auto_deskew_edges", 0);
  const bool edges = has_flag(operations, "_DoSkewCorrectionPage_");
  const bool content = has_flag(operations, "_DoSkewCorrectionAlt_");
  if (edges || content) {
    put_job_int("auto_deskew", 1);
    if (edges) put_job_int("auto_deskew_edges", 1);
    if (content) put_job_int("auto_deskew_content", 1);
  }
}

// Translates the remaining flags and returns 0 or the negative code of a bad rotation number. The
// output format first follows the front page's depth: 24 bits give colour, 8 bits gray.
int32_t write_flag_attributes(const char* operations, int32_t two_sided, int32_t front_bits_per_pixel) {
  const char* text = operations != nullptr ? operations : "";
  const int32_t output_format = front_bits_per_pixel == 24 ? kColourFormat
                                : front_bits_per_pixel == 8 ? kGrayFormat
                                                            : kBitonalFormat;
  put_job_int(kOutputFormatKey, output_format);
  write_simple_flags(text, kFlagsBeforeBinarization, std::size(kFlagsBeforeBinarization));
  // Has to come after the format derived from the depth, which it replaces.
  if (has_flag(text, "_DoBinarization_")) put_job_int(kOutputFormatKey, kBitonalFormat);
  write_simple_flags(text, kFlagsAfterBinarization, std::size(kFlagsAfterBinarization));
  // Contour cleaning is a setting of the background detection, so it is set only along with the
  // flag that enables that detection.
  if (has_flag(text, "_DoContourCleaning_") && has_flag(text, "_DoScannerBkgFill_")) {
    put_job_int("CSBkgDet.Do_Contour.Bool", 1);
  }
  if (has_flag(text, "_DoHoleFill_")) put_job_int(kFillHolesKey, 1);
  const int32_t rotation = write_rotation(text, two_sided);
  // Attributes written up to here stay in the store, but the bleach and merge flags are not looked
  // at.
  if (rotation < 0) return rotation;
  // The name has no closing underscore, so any longer flag that begins this way matches too.
  if (has_flag(text, "_DoBleach")) put_job_int("Color.BackgroundBleach.Enable", 1);
  if (has_flag(text, "_DoMergeFrontBack_")) {
    // "Merge.Sides" is the switch the merge module reads; the older key
    // stays for callers that look for it.
    put_job_int("Nivra.Merge.Front.Back.Enable", 1);
    put_job_int("Merge.Sides", 1);
  }
  return 0;
}

// Handles each settings flag in text order. For "_LoadSettingsFile_<a.ini>" the item is "a.ini"
// and the bracketed form "<a.ini>".
void load_settings_items(const char* operations, char* message_buffer, int32_t message_size) {
  if (operations == nullptr) return;
  for (const char* flag = std::strstr(operations, kSettingsFlag); flag != nullptr;
       flag = std::strstr(flag + 1, kSettingsFlag)) {
    const char* open = std::strchr(flag + std::strlen(kSettingsFlag), '<');
    // The first '>' ends the item, so neither a file name nor a setting can contain one.
    const char* close = open != nullptr ? std::strchr(open + 1, '>') : nullptr;
    // Covers a missing '<' as well, since close is then null. The loop goes on with the next flag,
    // which starts its search one character further and so cannot find the same one again.
    if (close == nullptr) {
      append_message(message_buffer, message_size, "\n   Warning: Problem with load settings filename\n");
      continue;
    }
    load_one_item(std::string_view(open + 1, static_cast<size_t>(close - open - 1)),
                  std::string_view(open, static_cast<size_t>(close - open + 1)), message_buffer,
                  message_size);
  }
}

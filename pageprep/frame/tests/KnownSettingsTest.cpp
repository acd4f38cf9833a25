// The list of known settings against what the modules really read: every
// stage runs on small pages with the store's lookups recorded, and every key
// looked up that nothing had put into the store beforehand (a setting, not a
// result one stage leaves for the next) must be listed, with a type its
// getter reads. A key that a loader reads and the tables leave out would
// make the tool warn about a setting that works. Every numeric setting has
// a range, and a page goes through the whole road with each setting at the
// ends of what its type holds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectSettings.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"

namespace {

using pageprep::SettingType;

struct Lookup {
  std::string key;
  AttributeKind kind;
  bool operator<(const Lookup& other) const { return std::tie(key, kind) < std::tie(other.key, other.kind); }
};

// Whether the store holds `key` for a getter of `kind` in `bag` (or its
// parents), asked without being recorded.
bool present(int32_t bag, const char* key, AttributeKind kind) {
  int32_t number = 0;
  uint8_t byte = 0;
  double real = 0;
  char text[8];
  int32_t size = 0;
  switch (kind) {
    case AttributeKind::kInt:
      return get_attribute_int(bag, key, kAttributeValue, &number) == kAttributeFound;
    case AttributeKind::kByte:
      return get_attribute_byte(bag, key, kAttributeValue, &byte) == kAttributeFound;
    case AttributeKind::kDouble:
      return get_attribute_double(bag, key, kAttributeValue, &real) == kAttributeFound;
    case AttributeKind::kText:
      return get_attribute_string(bag, key, kAttributeValue, text, sizeof text) == kAttributeFound;
    case AttributeKind::kBlock:
      return get_attribute_buffer(bag, key, kAttributeValue, nullptr, &size) == kAttributeFound;
  }
  return false;
}

void record_setting(void* context, int32_t bag, const char* key, AttributeKind kind) {
  const AttributeLookupWatch watch = set_attribute_lookup_observer({});
  if (!present(bag, key, kind)) static_cast<std::set<Lookup>*>(context)->insert({key, kind});
  set_attribute_lookup_observer(watch);
}

// The getter kinds that read a setting of each type: a byte setting is read
// as a byte or as an integer whose low byte counts.
bool readable_as(SettingType type, AttributeKind kind) {
  switch (type) {
    case SettingType::kInt:
    case SettingType::kBool:
      return kind == AttributeKind::kInt;
    case SettingType::kByte:
      return kind == AttributeKind::kByte || kind == AttributeKind::kInt;
    case SettingType::kDouble:
      return kind == AttributeKind::kDouble;
    case SettingType::kText:
      return kind == AttributeKind::kText;
    case SettingType::kBlock:
      return kind == AttributeKind::kBlock;
  }
  return false;
}

// A light sheet with dark marks on a dark backing, so that the detection,
// the conversion and the cleanup stages all find something to work on.
image_record sheet_on_backing(int32_t bits_per_pixel) {
  constexpr int32_t kWidth = 160, kHeight = 210, kDpi = 100, kInset = 12;
  image_record page = make_filled_image(bits_per_pixel, kWidth, kHeight, 0, kDpi);
  const int32_t samples = bits_per_pixel == 24 ? 3 : 1;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool sheet = x >= kInset && x < kWidth - kInset && y >= kInset && y < kHeight - kInset;
      const bool mark = sheet && y % 12 < 3 && x > 3 * kInset && x < kWidth - 3 * kInset;
      const uint8_t level = sheet && !mark ? 225 : 25;
      if (bits_per_pixel == 1) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        uint8_t& byte = page.rows[y][x >> 3];
        byte = level > 128 ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
      } else {
        for (int32_t c = 0; c < samples; ++c) page.rows[y][x * samples + c] = level;
      }
    }
  }
  return page;
}

// Every stage, with the automatic quarter turn, or one turn given.
constexpr const char* kEveryStage =
    "_DoHealthAnalysis_ _DoCropCorrection_ _DoSkewCorrectionPage_ _DoSkewCorrectionAlt_ _DoHoleFill_ "
    "_DoBlankPageDetection_ _DoColorDetection_ _DoScannerBkgFill_ _DoBinarization_ _DoContourCleaning_ "
    "_DoBorderCrop_ _DoBleach _DoMergeFrontBack_ ";

void run_sheet(const std::string& operations, int32_t bits_per_pixel, bool two_sided) {
  image_record front = sheet_on_backing(bits_per_pixel);
  image_record back = sheet_on_backing(bits_per_pixel);
  image_record front_out{}, back_out{};
  char messages[512] = "";
  page_prep_kit(operations.c_str(), messages, sizeof messages, &front, &front_out, nullptr, two_sided ? &back : nullptr,
                two_sided ? &back_out : nullptr, nullptr);
  release_page_prep_kit_image(&front_out);
  release_page_prep_kit_image(&back_out);
  free_image_record(&front);
  free_image_record(&back);
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += key + " ";
  return text;
}

TEST(KnownSettings, EveryKeyTheModulesReadIsListedWithItsType) {
  std::set<Lookup> read;
  init_page_prep_kit(nullptr);
  const AttributeLookupWatch before = set_attribute_lookup_observer({record_setting, &read});
  for (const int32_t bits : {8, 24, 1}) {
    for (const char* turn : {"_Do90DegreeRotation_4", "_Do90DegreeRotation_1"}) {
      run_sheet(std::string(kEveryStage) + turn, bits, true);
    }
    run_sheet("", bits, false);
  }
  // The difference-image thresholds are read only when that image is asked
  // for.
  for (const int32_t bits : {8, 24}) {
    clear_attribute_store();
    put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
    put_attribute_int(kJobBag, "CSkewDetect.use_image", kAttributeValue, 1);
    page_detect_settings settings;
    std::memset(&settings, 0, sizeof settings);
    load_page_detect_settings(kJobBag, bits, 1, &settings);
  }
  set_attribute_lookup_observer(before);
  shutdown_page_prep_kit();

  // The store's own mark of an inverted bitonal image and the warning a
  // module leaves for the page call are bookkeeping, not settings.
  std::vector<std::string> unknown, mistyped;
  for (const Lookup& lookup : read) {
    if (names_equal(lookup.key, kInvertedBitonalKey) || names_equal(lookup.key, kSideWarningKey)) continue;
    const pageprep::SettingInfo* info = pageprep::find_setting(lookup.key);
    if (info == nullptr) {
      unknown.push_back(lookup.key);
    } else if (!readable_as(info->type, lookup.kind)) {
      mistyped.push_back(lookup.key);
    }
  }
  EXPECT_GT(read.size(), 100u);
  EXPECT_TRUE(unknown.empty()) << "not listed: " << joined(unknown);
  EXPECT_TRUE(mistyped.empty()) << "listed with another type: " << joined(mistyped);
}

TEST(KnownSettings, SideAndColourFormsOfPageDetectionKeysAreKnown) {
  for (const char* key : {"CSkewDetect.front.gray.thr_lms_crop", "CSkewDetect.back.thr_lms_crop",
                          "cskewdetect.COLOR.thr_lms_crop.Int", "CSkewDetect.thr_lms_crop"}) {
    const pageprep::SettingInfo* info = pageprep::find_setting(key);
    ASSERT_NE(info, nullptr) << key;
    EXPECT_STREQ(info->key, "CSkewDetect.thr_lms_crop") << key;
  }
  for (const char* key : {"CSkewDetect.front.thr_lms_crp", "CSkewDetect.left.thr_lms_crop", "CSkewDetect.front."}) {
    EXPECT_EQ(pageprep::find_setting(key), nullptr) << key;
  }
}

// The values at the ends of a setting's type: the ends of 32 bits for the
// integer kinds, the numbers that are none and the largest doubles for the
// double ones.
std::vector<std::string> extremes_of(SettingType type) {
  if (type == SettingType::kDouble) return {"nan", "inf", "-inf", "1e308", "-1e308"};
  return {"-2147483648", "2147483647"};
}

// The settings that are tried together: the switches (which turn stages
// off at their ends, so they are kept apart from what they would hide),
// the other integers, the doubles, and the stored page-detection record
// (which is refused whole at its ends, ending the call).
enum class Group : uint8_t { kSwitch, kInteger, kDouble, kStoredInteger, kStoredDouble };

Group group_of(const pageprep::SettingInfo& info) {
  const bool real = info.type == SettingType::kDouble;
  if (std::string_view(info.meaning).starts_with("stored page detection"))
    return real ? Group::kStoredDouble : Group::kStoredInteger;
  if (info.type == SettingType::kBool) return Group::kSwitch;
  return real ? Group::kDouble : Group::kInteger;
}

// A few settings a call, so that the run stays short under the sanitizers;
// a group's settings are dealt round the calls in turn, so that the
// settings of one stage fall in different calls.
constexpr size_t kSettingsPerCall = 6;

std::vector<std::vector<const pageprep::SettingInfo*>> calls_of(Group group) {
  std::vector<const pageprep::SettingInfo*> members;
  for (const pageprep::SettingInfo& info : pageprep::known_settings()) {
    const bool numeric = info.type != SettingType::kText && info.type != SettingType::kBlock;
    if (numeric && group_of(info) == group) members.push_back(&info);
  }
  const size_t count = (members.size() + kSettingsPerCall - 1) / kSettingsPerCall;
  std::vector<std::vector<const pageprep::SettingInfo*>> calls(count);
  for (size_t i = 0; i < members.size(); ++i) calls[i % count].push_back(members[i]);
  return calls;
}

std::string setting_item(const std::string& key, const std::string& value) {
  return "_LoadSettingsFile_<PropertyName=\"" + key + "\" Value=\"" + value + "\"> ";
}

// One call on a two-sided sheet with every stage: it comes back with
// success and both pages, or with an error and none.
void expect_clean_call(const std::string& operations, int32_t bits_per_pixel) {
  image_record front = sheet_on_backing(bits_per_pixel);
  image_record back = sheet_on_backing(bits_per_pixel);
  image_record front_out{}, back_out{};
  char messages[512] = "";
  const int32_t r = page_prep_kit(operations.c_str(), messages, sizeof messages, &front, &front_out, nullptr, &back,
                                  &back_out, nullptr);
  EXPECT_LE(r, 0) << operations;
  EXPECT_EQ(front_out.rows != nullptr, r == 0) << operations;
  EXPECT_NE(std::memchr(messages, 0, sizeof messages), nullptr) << operations;
  release_page_prep_kit_image(&front_out);
  release_page_prep_kit_image(&back_out);
  free_image_record(&front);
  free_image_record(&back);
}

// Every numeric setting at each end of its type, on a colour, a grey and a
// bitonal sheet in turn, through the whole road (the stored record with the
// page detection off, so that it is what the stages read). Under the sanitizer
// build an overflow or a conversion out of range stops the run here.
TEST(KnownSettings, EveryNumericSettingAtTheEndsOfItsTypeGivesACleanResult) {
  init_page_prep_kit(nullptr);
  int32_t call = 0;
  for (const Group group :
       {Group::kSwitch, Group::kInteger, Group::kDouble, Group::kStoredInteger, Group::kStoredDouble}) {
    const bool stored = group == Group::kStoredInteger || group == Group::kStoredDouble;
    const std::string base = std::string(kEveryStage) + "_Do90DegreeRotation_4 " +
                             (stored ? setting_item(kPageDetectionSwitchKey, "0") : "");
    for (const auto& settings : calls_of(group)) {
      for (const std::string& value : extremes_of(settings.front()->type)) {
        std::string ops = base;
        for (const pageprep::SettingInfo* info : settings) ops += setting_item(info->key, value);
        constexpr int32_t kDepths[] = {24, 8, 1};
        expect_clean_call(ops, kDepths[call++ % 3]);
      }
    }
  }
  shutdown_page_prep_kit();
}

TEST(KnownSettings, EveryNumberHasARangeThatHoldsItsDefault) {
  std::vector<std::string> without, outside;
  for (const pageprep::SettingInfo& info : pageprep::known_settings()) {
    if (info.type == SettingType::kText || info.type == SettingType::kBlock) continue;
    if (!(info.lo <= info.hi)) {
      without.push_back(info.key);
    } else if (!(info.default_value >= info.lo && info.default_value <= info.hi)) {
      outside.push_back(info.key);
    }
  }
  EXPECT_TRUE(without.empty()) << "no range: " << joined(without);
  EXPECT_TRUE(outside.empty()) << "default outside the range: " << joined(outside);
}

}  // namespace

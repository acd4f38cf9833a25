// Settings declared once: the row type of the modules' settings tables, the
// one rule that holds a setting within the range in which it means
// something, the table-driven loader and the list of every key the modules
// read.
//
// Each module declares its settings as one constant table of rows (key,
// type, default, range, meaning, and the field of the module's settings
// record that the row fills). The module's loader reads the rows in table
// order from one bag (the store's own lookup goes on in the bag's parents),
// stops at the first store failure and returns it, and holds every value it
// found to the row's range, so that no stage downstream meets a value that
// overflows its arithmetic or sizes a buffer or a loop without bound. A key
// that is missing keeps the row's default.
//
// known_settings() answers which keys exist and their type, so that a
// caller can warn about a key that nothing reads or a value that does not
// parse. It lists the settings of every module (page detection, deskew,
// bitonal conversion, orientation, health, scanner background, punch holes,
// blank pages, colour detection and correction, bleach, border crop and
// manual clip, merge), the keys of the stored page-detection record, and the
// switches and marks the modules read (SwitchSettings.h); a key read by two
// fields or modules is listed once. The results the stages store for one
// another are not settings and are not listed. Keys compare as the store
// compares them: ASCII case ignored and at most one trailing type suffix
// (".Int", ".Bool", ...) cut; the page detection's side and colour forms
// ("CSkewDetect.front.gray.X") are found as their base key.
//
// Cost: a table load is one store lookup per row; find_setting is linear in
// the number of known keys (a few hundred).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pageprep/AttributeStore.h"

namespace pageprep {

// How a setting is read from the store.
enum class SettingType : uint8_t {
  kInt,     // a 32-bit integer
  kBool,    // an integer of which 1 means on (other values are kept as given)
  kByte,    // an integer read as its low byte
  kDouble,  // a double
  kText,    // a text
  kBlock,   // a block of bytes
};

// One row of a settings table, without the record field: what a caller
// needs to know about a key.
struct SettingInfo {
  const char* key;
  SettingType type;
  double default_value;
  double lo;  // the range in which the value means something; lo > hi: any
  double hi;
  const char* meaning;
};

// No range (lo > hi): the value is only compared with others, or the module
// holds it where it uses it, so the loader keeps it as given.
inline constexpr double kNoRangeLo = 1;
inline constexpr double kNoRangeHi = 0;

// The whole range of a 32-bit integer: the value is only compared, never
// computed with, so any value means something.
inline constexpr double kAnyInt = std::numeric_limits<int32_t>::max();

// `value` held to lo..hi. A NaN is held to lo: it means nothing, and the low
// end is the setting's most cautious value.
template <typename T>
constexpr T setting_within(T value, T lo, T hi) {
  if (!(value >= lo)) return lo;
  return value > hi ? hi : value;
}

// A distance or count in pixels at 300 dpi that the modules scale by the
// resolution in 32 bits: within this (either sign) it stays clear of
// overflow up to 10000 dpi.
inline constexpr double kMaxPixelsAt300 = 10000;
// A grey level, a difference of levels or a share in per cent that is
// compared with what a page shows: beyond this (either sign) every
// comparison with a level (0..255), a difference or sum of three levels
// (-765..765) or a share (0..100) comes out as at the end, so a value
// beyond means nothing more, and a few products of it stay small.
inline constexpr double kLevelReach = 1024;

// A settings-table row with the field of the module's record it fills: an
// integer field for the integer kinds, a byte field for bytes kept as
// bytes, a double field for kDouble.
template <typename Record>
struct SettingRow {
  SettingInfo info;
  int32_t Record::*int_field = nullptr;
  double Record::*double_field = nullptr;
  uint8_t Record::*byte_field = nullptr;
};

// Rows whose default is the record's own member initialiser, for records
// that declare their defaults; the record is deduced from the field.
template <typename Record>
constexpr SettingRow<Record> setting_row(const char* key, SettingType type, double lo, double hi, const char* meaning,
                                         int32_t Record::*field) {
  return SettingRow<Record>{SettingInfo{key, type, static_cast<double>(Record{}.*field), lo, hi, meaning}, field};
}
template <typename Record>
constexpr SettingRow<Record> setting_row(const char* key, double lo, double hi, const char* meaning,
                                         double Record::*field) {
  return SettingRow<Record>{SettingInfo{key, SettingType::kDouble, Record{}.*field, lo, hi, meaning}, nullptr, field};
}
template <typename Record>
constexpr SettingRow<Record> byte_setting(const char* key, const char* meaning, uint8_t Record::*field) {
  return SettingRow<Record>{
      SettingInfo{key, SettingType::kByte, static_cast<double>(Record{}.*field), 0, 255, meaning}, nullptr, nullptr,
      field};
}
// A switch: 1 means on, any other value is kept as given.
template <typename Record>
constexpr SettingRow<Record> flag_setting(const char* key, const char* meaning, int32_t Record::*field) {
  return setting_row(key, SettingType::kBool, -kAnyInt - 1, kAnyInt, meaning, field);
}
// A level, level difference or share, held within kLevelReach.
template <typename Record>
constexpr SettingRow<Record> level_setting(const char* key, const char* meaning, int32_t Record::*field) {
  return setting_row(key, SettingType::kInt, -kLevelReach, kLevelReach, meaning, field);
}
// A distance or count in pixels at 300 dpi, held within kMaxPixelsAt300.
template <typename Record>
constexpr SettingRow<Record> pixels_setting(const char* key, const char* meaning, int32_t Record::*field) {
  return setting_row(key, SettingType::kInt, -kMaxPixelsAt300, kMaxPixelsAt300, meaning, field);
}

// Every row's default into its field.
template <typename Record>
void apply_setting_defaults(std::span<const SettingRow<Record>> rows, Record* record) {
  for (const SettingRow<Record>& row : rows) {
    if (row.int_field != nullptr) record->*row.int_field = static_cast<int32_t>(row.info.default_value);
    if (row.double_field != nullptr) record->*row.double_field = row.info.default_value;
    if (row.byte_field != nullptr) record->*row.byte_field = static_cast<uint8_t>(row.info.default_value);
  }
}

// One integer setting from `bag` into *value (left as it is when missing)
// and held to the row's range; the store's result. (Inline, as the loaders
// of every module library call it.)
inline int32_t read_int_setting(int32_t bag, const SettingInfo& info, int32_t* value) {
  int32_t read = *value;
  const int32_t r = get_attribute_int(bag, info.key, kAttributeValue, &read);
  if (r != kAttributeFound) return r;
  if (info.type == SettingType::kByte) read &= 0xFF;
  // The range is given in doubles; integer settings have integer bounds.
  if (info.lo <= info.hi) read = static_cast<int32_t>(setting_within(static_cast<double>(read), info.lo, info.hi));
  *value = read;
  return r;
}
// One double setting, likewise; a value that is not finite ("nan" and
// "inf" parse as numbers but mean no setting) keeps the default, a finite
// one is held to the row's range.
inline int32_t read_double_setting(int32_t bag, const SettingInfo& info, double* value) {
  double read = *value;
  const int32_t r = get_attribute_double(bag, info.key, kAttributeValue, &read);
  if (r != kAttributeFound || !std::isfinite(read)) return r;
  *value = info.lo <= info.hi ? setting_within(read, info.lo, info.hi) : read;
  return r;
}

// The rows in table order into the record's fields, each held to its range;
// the first store failure stops the load and is returned, else 0. Fields
// keep what they hold where the key is missing.
template <typename Record>
int32_t read_setting_rows(int32_t bag, std::span<const SettingRow<Record>> rows, Record* record) {
  for (const SettingRow<Record>& row : rows) {
    int32_t r = 0;
    if (row.int_field != nullptr) r = read_int_setting(bag, row.info, &(record->*row.int_field));
    if (row.double_field != nullptr) r = read_double_setting(bag, row.info, &(record->*row.double_field));
    if (row.byte_field != nullptr) r = get_attribute_byte(bag, row.info.key, kAttributeValue, &(record->*row.byte_field));
    if (r < 0) return r;
  }
  return 0;
}

// Adds the infos of a table's rows to a list.
template <typename Record>
void append_setting_infos(std::span<const SettingRow<Record>> rows, std::vector<SettingInfo>* out) {
  for (const SettingRow<Record>& row : rows) out->push_back(row.info);
}

// A key made at run time (numbered or per-slot keys) kept for the life of
// the process, for the infos of known_settings().
const char* lasting_setting_key(std::string key);

// Every key that the modules read as a setting, with its type, default,
// range and meaning, built on first use.
const std::vector<SettingInfo>& known_settings();
// The row of a key, compared as the store compares names; nullptr when no
// module reads it.
const SettingInfo* find_setting(std::string_view key);

}  // namespace pageprep

// Operations text checks and short switches of the pageprep tool; see
// OperationsCheck.h.
#include "OperationsCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pageprep/SettingsFiles.h"
#include "tarn/tools/FileProblems.h"

namespace pageprep_tool {
namespace {

constexpr std::string_view kSettingsFlag = "_LoadSettingsFile_";
constexpr std::string_view kRotationFlag = "_Do90DegreeRotation_";
constexpr const char* kDespeckle =
    "_LoadSettingsFile_<PropertyName=\"Despeckle_enable_despeckle\" Value=\"1\"> "
    "_LoadSettingsFile_<PropertyName=\"Despeckle.speckle_width\" Value=\"3\"> "
    "_LoadSettingsFile_<PropertyName=\"Despeckle.speckle_height\" Value=\"3\">";

// The whole scan is the page: no page search, the angle from the text lines
// over the whole scan. On a scan whose surround is as light as its paper
// the search would take the block of print for the page.
constexpr const char* kWholeScan =
    "_LoadSettingsFile_<PropertyName=\"CSkewDetect.page_already_deskewed_and_cropped\" Value=\"1\">";
// The road expects a dark backing: a scan that shows none is kept whole,
// straightened by its text, and warned of.
constexpr const char* kDarkBacking = "_LoadSettingsFile_<PropertyName=\"CSkewDetect.scan_backing\" Value=\"1\">";
// The road for a light backing: the whole scan is the page, straightened by
// its text, cut to the sheet only where the sheet's edge is plain.
constexpr const char* kLightBacking = "_LoadSettingsFile_<PropertyName=\"CSkewDetect.scan_backing\" Value=\"2\">";

// The library's flags, but for the rotation (which carries a number).
constexpr const char* kFlags[] = {
    "_DoCropCorrection_",    "_DoSkewCorrectionPage_", "_DoSkewCorrectionAlt_", "_DoHealthAnalysis_",
    "_DoColorDetection_",    "_DoBinarization_",       "_DoBorderCrop_",        "_DoBlankPageDetection_",
    "_DoScannerBkgFill_",    "_DoContourCleaning_",    "_DoHoleFill_",          "_DoBleach",
    "_DoMergeFrontBack_",
};

struct Switch {
  const char* option;
  const char* operations;
  const char* meaning;
  // Settings items the switch adds after its flags.
  const char* items[2] = {nullptr, nullptr};
};

// The road for a scan on a dark backing fills the backing that the crop
// keeps along the page's edges before the conversion, else that rim turns
// into black lines in the bitonal page. The road for a light backing keeps
// the whole scan: the backing turns white in the conversion.
constexpr Switch kSwitches[] = {
    {"--deskew", "_DoSkewCorrectionPage_", "straighten the page found on the scanner background"},
    {"--deskew-text", "_DoSkewCorrectionAlt_", "straighten by the text lines, keep the whole scan", {kWholeScan}},
    {"--crop", "_DoCropCorrection_", "cut to the page"},
    {"--border-crop", "_DoBorderCrop_", "then cut a few pixels off every edge"},
    {"--bkg-fill", "_DoScannerBkgFill_", "paint the scanner backing inside the page with the paper"},
    {"--bitonal", "_DoBinarization_", "convert to bitonal (G4 TIFF)"},
    {"--despeckle", kDespeckle, "remove black specks of up to 3 x 3 pixels (bitonal pages)"},
    {"--orient", "_Do90DegreeRotation_4", "turn each side upright by its text"},
    {"--blank", "_DoBlankPageDetection_", "judge each side blank or not"},
    {"--holes", "_DoHoleFill_", "fill punch holes with the paper around them"},
    // The conversion makes every page bitonal; the colour detection, which
    // runs after it has been asked for, keeps the pages with colour colour.
    {"--colour", "_DoColorDetection_ _DoBinarization_", "keep colour pages colour, the others bitonal"},
    {"--health", "_DoHealthAnalysis_", "score the scanner on its health target"},
    {"--merge", "_DoMergeFrontBack_", "front and back side by side on one page"},
    {"--dark-backing",
     "_DoSkewCorrectionPage_ _DoCropCorrection_ _DoScannerBkgFill_ _DoBinarization_ _Do90DegreeRotation_4",
     "the whole road for a scan on a dark backing: deskew, crop, fill, bitonal, upright,\n"
     "despeckle; a scan that shows no dark backing is kept whole, straightened by its text",
     {kDarkBacking, kDespeckle}},
    {"--light-backing", "_DoSkewCorrectionAlt_ _DoBinarization_ _Do90DegreeRotation_4",
     "the whole road for a scan on a light backing: straightened by its text, the\n"
     "whole sheet kept (cut to it where its edge is plain), bitonal, upright, despeckle",
     {kLightBacking, kDespeckle}},
};

// The column of the switches' meanings in the usage text.
constexpr size_t kMeaningColumn = 19;

bool is_flag(std::string_view word) {
  for (const char* flag : kFlags) {
    if (word == flag) return true;
  }
  if (word.substr(0, kRotationFlag.size()) != kRotationFlag) return false;
  const std::string_view number = word.substr(kRotationFlag.size());
  // The number itself is the library's to judge (it fails the page).
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The settings items of the text, in text order, and the rest of the text
// with them taken out. An item runs to the first '>' after its '<', as the
// library reads it.
std::vector<std::string> settings_items(const std::string& text, std::string* rest, std::vector<std::string>* broken) {
  std::vector<std::string> items;
  size_t at = 0;
  for (size_t flag = text.find(kSettingsFlag); flag != std::string::npos; flag = text.find(kSettingsFlag, at)) {
    if (rest != nullptr) *rest += text.substr(at, flag - at) + " ";
    const size_t open = flag + kSettingsFlag.size();
    const size_t close = open < text.size() && text[open] == '<' ? text.find('>', open) : std::string::npos;
    if (close == std::string::npos) {
      if (broken != nullptr) broken->push_back(text.substr(flag, 40));
      at = open;
      continue;
    }
    items.push_back(text.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  if (rest != nullptr) *rest += text.substr(std::min(at, text.size()));
  return items;
}

bool whole_integer(const std::string& text) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= INT32_MIN && value <= UINT32_MAX;
}

bool whole_double(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// Why a value does not suit its type, empty when it does.
std::string value_problem(const std::string& type, const std::string& value) {
  if (type.rfind("DWORD", 0) == 0 && !whole_integer(value)) return "is not a whole number";
  if (type.rfind("BYTE", 0) == 0) {
    if (!whole_integer(value) || std::atoll(value.c_str()) < 0 || std::atoll(value.c_str()) > 255) return "is not a byte (0 .. 255)";
  }
  if (type.rfind("DOUBLE", 0) == 0 && !whole_double(value)) return "is not a number";
  return "";
}

struct Setting {
  std::string key, type, value, source;
};

// The store's tables: integers (whole numbers and bytes), doubles and texts;
// a getter looks in its own table only.
std::string store_table(const std::string& type) {
  if (type.rfind("DWORD", 0) == 0 || type.rfind("BYTE", 0) == 0) return "whole number";
  if (type.rfind("DOUBLE", 0) == 0) return "number with decimals";
  if (type.rfind("STRING", 0) == 0) return "text";
  return "";
}

// The warnings for one setting: its value for the type it is stored as and
// for the type the module reads, the two types' tables, and whether any
// module reads it at all.
void judge_setting(const Setting& s, const KnownSettingKey& known_key, std::vector<std::string>* warnings) {
  std::string problem = value_problem(s.type, s.value);
  if (!known_key) {
    if (!problem.empty()) warnings->push_back(s.source + ": the value \"" + s.value + "\" of " + s.key + " " + problem);
    return;
  }
  const KnownSetting known = known_key(s.key);
  if (!known.known) {
    if (!problem.empty()) warnings->push_back(s.source + ": the value \"" + s.value + "\" of " + s.key + " " + problem);
    warnings->push_back(s.source + ": no module reads the setting " + s.key);
    return;
  }
  if (problem.empty() && !known.type.empty()) {
    const std::string read_problem = value_problem(known.type, s.value);
    if (!read_problem.empty()) problem = read_problem + " (the module reads it as " + known.type + ")";
  }
  if (!problem.empty()) warnings->push_back(s.source + ": the value \"" + s.value + "\" of " + s.key + " " + problem);
  const std::string stored = store_table(s.type), read = store_table(known.type);
  if (!stored.empty() && !read.empty() && stored != read) {
    warnings->push_back(s.source + ": " + s.key + " is stored as a " + stored + " but the module reads a " + read +
                        " and would pass it over (give the key its type suffix or the file its Type line)");
  }
}

// Property items: <PropertyName="key" Value="value">, anywhere in the text.
void property_items(const std::string& text, const std::string& source, std::vector<Setting>* settings,
                    std::vector<std::string>* warnings) {
  constexpr std::string_view kName = "PropertyName=\"";
  constexpr std::string_view kValue = "Value=\"";
  for (size_t at = text.find(kName); at != std::string::npos; at = text.find(kName, at + 1)) {
    const size_t key_start = at + kName.size();
    const size_t key_end = text.find('"', key_start);
    const size_t value_at = key_end == std::string::npos ? key_end : text.find(kValue, key_end);
    const size_t value_start = value_at == std::string::npos ? value_at : value_at + kValue.size();
    const size_t value_end = value_start == std::string::npos ? value_start : text.find('"', value_start);
    if (value_end == std::string::npos) {
      warnings->push_back(source + ": a property item without its value");
      return;
    }
    const std::string key = text.substr(key_start, key_end - key_start);
    settings->push_back({key, type_name_for_key(key), text.substr(value_start, value_end - value_start), source});
  }
}

std::string trimmed(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())) != 0) line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) line.remove_suffix(1);
  return std::string(line);
}

// Bag text sections: "[...]<key>]Attribute.Value]" then Type= and Value=.
void bag_text_settings(const std::string& content, const std::string& source, std::vector<Setting>* settings) {
  constexpr std::string_view kField = "]Attribute.Value]";
  Setting current;
  auto flush = [&] {
    if (!current.key.empty()) settings->push_back(current);
    current = Setting{};
  };
  size_t start = 0;
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = trimmed(std::string_view(content).substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.front() == '[') {
      flush();
      // The key lies between the last two value fields of the section name.
      const size_t last = line.rfind(kField);
      const size_t before = last == std::string::npos || last == 0 ? std::string::npos : line.rfind(kField, last - 1);
      if (before != std::string::npos) current.key = line.substr(before + kField.size(), last - before - kField.size());
      current.source = source;
    } else if (line.rfind("Type=", 0) == 0) {
      current.type = line.substr(5);
    } else if (line.rfind("Value=", 0) == 0) {
      current.value = line.substr(6);
    }
  }
  flush();
}

bool ends_with(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string switch_operations(std::string_view option) {
  for (const Switch& s : kSwitches) {
    if (option != s.option) continue;
    std::string text = s.operations;
    for (const char* item : s.items) {
      if (item != nullptr) text += std::string(" ") + item;
    }
    return text;
  }
  return "";
}

std::string switch_usage() {
  std::string text;
  for (const Switch& s : kSwitches) {
    std::string line = "  " + std::string(s.option);
    line.resize(std::max(kMeaningColumn, line.size() + 1), ' ');
    for (const char* c = s.meaning; *c != '\0'; ++c) {
      line += *c;
      if (*c == '\n') line += std::string(kMeaningColumn, ' ');
    }
    text += line + "\n";
  }
  return text;
}

std::vector<std::string> unknown_operations(const std::string& operations) {
  std::string rest;
  settings_items(operations, &rest, nullptr);
  std::vector<std::string> unknown;
  size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && std::isspace(static_cast<unsigned char>(rest[at])) != 0) ++at;
    size_t end = at;
    while (end < rest.size() && std::isspace(static_cast<unsigned char>(rest[end])) == 0) ++end;
    if (end > at) {
      const std::string word = rest.substr(at, end - at);
      if (!is_flag(word)) unknown.push_back(word);
    }
    at = end;
  }
  return unknown;
}

std::vector<std::string> check_settings(const std::string& operations, const KnownSettingKey& known_key) {
  std::vector<std::string> warnings;
  std::vector<std::string> broken;
  std::vector<Setting> settings;
  for (const std::string& item : settings_items(operations, nullptr, &broken)) {
    if (item.rfind("PropertyName=", 0) == 0) {
      property_items(item, "<" + item + ">", &settings, &warnings);
      continue;
    }
    const bool bag_text = ends_with(item, ".ini"), xml = ends_with(item, ".xml");
    if (!bag_text && !xml) {
      warnings.push_back("settings item <" + item + "> is neither a .ini or .xml file nor a property item");
      continue;
    }
    std::string content;
    if (!read_settings_file(item.c_str(), content)) {
      warnings.push_back("settings file " + tarn::tools::UnreadableMessage(
                                                item, "it is over " + std::to_string(kMaxSettingsFileSize) + " bytes or cannot be read to its end"));
      continue;
    }
    if (bag_text) {
      bag_text_settings(content, item, &settings);
    } else {
      property_items(content, item, &settings, &warnings);
    }
  }
  for (const std::string& piece : broken) warnings.push_back("\"" + piece + "\" has no settings item in <...>");
  for (const Setting& s : settings) judge_setting(s, known_key, &warnings);
  return warnings;
}

}  // namespace pageprep_tool

// Settings loaders; see SettingsFiles.h.
#include "pageprep/SettingsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "internal/FileAccess.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/TextRules.h"

namespace {

// A bag text line is read up to this many characters; a longer line's rest
// is read as a further line.
constexpr size_t kMaxIniLineLength = 999;
// Section lines are cut into at most this many parts; more keep
// overwriting the last.
constexpr size_t kMaxSectionParts = 10;
constexpr char kDeleteCode = 127;

// The XML reader keeps at most this many printable characters, and the
// last few of them when it finds no tag, so that a tag cut by the end of the
// window is still found.
constexpr size_t kXmlWindow = 100000;
constexpr size_t kXmlKeptTail = 10;

constexpr std::string_view kOpeningTag = "<Pelsor>";
constexpr std::string_view kClosingTag = "</Pelsor>";
constexpr std::string_view kItemOpening = "<PropertyName=\"";
constexpr std::string_view kValueOpening = "Value=\"";

// The state of one bag text file between its lines.
class BagTextReader {
 public:
  explicit BagTextReader(int32_t bag) : bag_(bag) {}

  void line(std::string_view text) {
    if (!text.empty() && text[0] == ';') return;
    if (is_blank_text(std::string(text).c_str(), static_cast<int32_t>(text.size()))) return;
    if (text[0] == '[') {
      store_pending();
      open_section(text.substr(1));
      return;
    }
    if (starts_with_nocase(text, "Size=")) {
      size_ = text.substr(5);
    } else if (starts_with_nocase(text, "Type=")) {
      type_ = text.substr(5);
    } else if (starts_with_nocase(text, "Value=")) {
      value_ = text.substr(6);
    }
  }

  void finish() { store_pending(); }

 private:
  void open_section(std::string_view text) {
    size_t part = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != ']' && text[i] != kDeleteCode) continue;
      parts_[std::min(part, kMaxSectionParts - 1)] = std::string(text.substr(start, i - start));
      ++part;
      start = i + 1;
    }
    valid_ = names_equal(parts_[0], "Root") && names_equal(parts_[1], "defaults.bag") &&
             names_equal(parts_[2], kAttributeValue) && names_equal(parts_[4], kAttributeValue);
    key_ = parts_[3];
  }

  // Only a stored attribute clears the texts; otherwise they carry over.
  void store_pending() {
    if (!valid_ || size_.empty() || type_.empty() || value_.empty()) return;
    store_typed_setting(bag_, key_.c_str(), size_.c_str(), type_.c_str(), value_.c_str());
    size_.clear();
    type_.clear();
    value_.clear();
  }

  int32_t bag_;
  std::array<std::string, kMaxSectionParts> parts_;
  bool valid_ = false;
  std::string key_;
  std::string size_;
  std::string type_;
  std::string value_;
};

// Cuts the next line the way a fixed-size line read does: up to the line
// feed or kMaxIniLineLength characters, line feed and carriage return
// removed, and ending at a zero byte.
std::string_view next_ini_line(std::string_view& rest) {
  size_t length = std::min(rest.size(), kMaxIniLineLength);
  const size_t feed = rest.substr(0, length).find('\n');
  const bool has_feed = feed != std::string_view::npos;
  if (has_feed) length = feed;
  std::string_view line = rest.substr(0, length);
  rest.remove_prefix(has_feed ? length + 1 : length);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = line.substr(0, std::min(line.find('\0'), line.size()));
  return line;
}

bool is_printable(int c) { return c >= 33 && c <= 126; }

// Reads the printable characters of a stream through the window rule.
std::string read_xml_window(const std::function<int()>& next_byte) {
  std::string window;
  for (int c = next_byte(); c != EOF; c = next_byte()) {
    if (!is_printable(c)) continue;
    if (window.size() >= kXmlWindow) {
      if (window.find(kClosingTag) != std::string::npos) break;
      const size_t opening = window.find(kOpeningTag);
      if (opening == 0) break;  // a block larger than the window: it has no end
      if (opening != std::string::npos) {
        window.erase(0, opening);
      } else {
        window.erase(0, window.size() - kXmlKeptTail);
      }
    }
    window.push_back(static_cast<char>(c));
  }
  return window;
}

int32_t parse_xml_window(int32_t bag, const std::string& window) {
  const size_t opening = window.find(kOpeningTag);
  if (opening == std::string::npos) return kSettingsNoOpeningTag;
  std::string block = window.substr(opening + kOpeningTag.size());
  const size_t closing = block.find(kClosingTag);
  if (closing == std::string::npos) return kSettingsNoClosingTag;
  block.resize(closing);
  const char* cursor = block.c_str();
  int32_t result = kSettingsOk;
  while (cursor != nullptr) {
    result = parse_property_item(bag, &cursor);
    if (result != kSettingsOk) break;
  }
  return result;
}

}  // namespace

bool read_settings_file(const char* path, std::string& content) {
  return read_regular_file(path, kMaxSettingsFileSize, content);
}

bool read_regular_file(const char* path, size_t limit, std::string& content) {
  content.clear();
  // Opened without waiting and refused unless it is a regular file (a pipe
  // would wait for a writer, a link to a device reads without end).
  const int fd = open_windows_file_descriptor(path, "rb");
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > limit) {
    close(fd);
    return false;
  }
  // At most one byte past the limit is read, so a file that grew since
  // fstat is refused as well.
  std::string data(limit + 1, '\0');
  size_t used = 0;
  bool failed = false;
  while (used < data.size()) {
    const ssize_t n = read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  if (failed || used > limit) return false;
  data.resize(used);
  content = std::move(data);
  return true;
}

std::string type_name_for_key(std::string_view key) {
  const size_t dot = key.rfind('.');
  if (dot == std::string_view::npos) return "DWORD";
  const std::string_view suffix = key.substr(dot + 1);
  if (names_equal(suffix, "Byte")) return "BYTE";
  if (names_equal(suffix, "Double")) return "DOUBLE";
  if (names_equal(suffix, "Str") || names_equal(suffix, "String")) return "STRING";
  return "DWORD";
}

std::string size_text_for_type(std::string_view type_name) {
  if (type_name == "DWORD") return "4";
  if (type_name == "DOUBLE") return "8";
  return "1";
}

int32_t store_typed_setting(int32_t bag, const char* key, const char* size_text,
                            const char* type_text, const char* value_text) {
  if (key == nullptr || std::strlen(key) > kMaxSettingKeyLength) return kPpWrongFormat;
  const std::string_view type = type_text != nullptr ? type_text : "";
  const std::string_view value = value_text != nullptr ? value_text : "";
  const int32_t size = parse_decimal_int(size_text != nullptr ? size_text : "");
  constexpr int32_t kLowByte = 0xFF;
  if (starts_with_nocase(type, "BYTE")) {
    if (size == 1) return put_attribute_int(bag, key, kAttributeValue, parse_decimal_int(value) & kLowByte);
  } else if (starts_with_nocase(type, "DWORD")) {
    if (size == 1) return put_attribute_int(bag, key, kAttributeValue, parse_decimal_int(value) & kLowByte);
    if (size == 4) return put_attribute_int(bag, key, kAttributeValue, parse_decimal_int(value));
  } else if (starts_with_nocase(type, "DOUBLE")) {
    if (size == 8) return put_attribute_double(bag, key, kAttributeValue, parse_decimal_double(value));
  } else if (starts_with_nocase(type, "STRING")) {
    if (value.size() > kMaxSettingValueLength) return kPpWrongFormat;
    return put_attribute_string(bag, key, kAttributeValue, std::string(value).c_str());
  } else if (starts_with_nocase(type, "BUFFER")) {
    // The block is taken from the value text, its terminating zero included.
    if (size < 0 || static_cast<size_t>(size) > value.size() + 1) return kPpWrongFormat;
    const std::string bytes(value);
    return put_attribute_buffer(bag, key, kAttributeValue, bytes.c_str(), size);
  }
  return kPpOk;
}

void load_bag_text(int32_t bag, std::string_view content) {
  BagTextReader reader(bag);
  while (!content.empty()) reader.line(next_ini_line(content));
  reader.finish();
}

int32_t load_bag_text_file(int32_t bag, const char* path) {
  std::string content;
  if (!read_settings_file(path, content)) return kSettingsCannotOpen;
  load_bag_text(bag, content);
  return kSettingsOk;
}

int32_t load_settings_xml(int32_t bag, std::string_view content) {
  size_t position = 0;
  const std::string window = read_xml_window([&]() -> int {
    return position < content.size() ? static_cast<unsigned char>(content[position++]) : EOF;
  });
  return parse_xml_window(bag, window);
}

int32_t load_settings_xml_file(int32_t bag, const char* path) {
  std::string content;
  if (!read_settings_file(path, content)) return kSettingsCannotOpen;
  return load_settings_xml(bag, content);
}

int32_t parse_property_item(int32_t bag, const char** cursor) {
  if (cursor == nullptr) return kSettingsOk;
  if (*cursor == nullptr) return kSettingsOk;
  const char* opening = std::strstr(*cursor, kItemOpening.data());
  if (opening == nullptr) {
    *cursor = nullptr;
    return kSettingsOk;
  }
  const char* key_start = opening + kItemOpening.size();
  const char* key_end = std::strchr(key_start, '"');
  const char* value_opening = key_end != nullptr ? std::strstr(key_end + 1, kValueOpening.data()) : nullptr;
  const char* value_start = value_opening != nullptr ? value_opening + kValueOpening.size() : nullptr;
  const char* value_end = value_start != nullptr ? std::strchr(value_start, '"') : nullptr;
  if (value_end == nullptr || static_cast<size_t>(key_end - key_start) > kMaxSettingKeyLength ||
      static_cast<size_t>(value_end - value_start) > kMaxSettingValueLength) {
    *cursor = key_start;
    return kSettingsMalformedItem;
  }
  const std::string key(key_start, key_end);
  const std::string value(value_start, value_end);
  const std::string type = type_name_for_key(key);
  store_typed_setting(bag, key.c_str(), size_text_for_type(type).c_str(), type.c_str(), value.c_str());
  *cursor = value_end;
  return kSettingsOk;
}

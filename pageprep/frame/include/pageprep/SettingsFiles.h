// The three sources of settings that the operations text can name, all
// ending in one typed store step into a bag (normally the job bag):
//
//  - bag text files (".ini"): sections "[Root]defaults.bag]Attribute.Value]
//    <key>]Attribute.Value]" followed by "Size=", "Type=" and "Value=" lines;
//  - XML settings files (".xml"): property items between the first
//    "<Pelsor>" and the "</Pelsor>" after it, with everything but the
//    printable characters 33..126 dropped;
//  - inline property items: <PropertyName="key" Value="value">, whose type
//    comes from the key's last suffix.
//
// Keys longer than kMaxSettingKeyLength and values longer than
// kMaxSettingValueLength are refused whole (an item so refused counts as
// malformed), as are buffers larger than their value text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Longest key and value text that a setting may have (the store's names and
// text values keep this much).
inline constexpr size_t kMaxSettingKeyLength = 99;
inline constexpr size_t kMaxSettingValueLength = 255;

// Settings files are small: a file named in the operations text is read only
// when it is a regular file (not a device, a pipe or a folder, also when
// reached through a link) of at most this many bytes; any other is refused as one
// that cannot be opened, which the operations text reports with its warning.
inline constexpr size_t kMaxSettingsFileSize = size_t(1) << 20;

// Results of the loaders.
inline constexpr int32_t kSettingsOk = 0;
inline constexpr int32_t kSettingsCannotOpen = 1;
inline constexpr int32_t kSettingsNoOpeningTag = 2;
inline constexpr int32_t kSettingsNoClosingTag = 3;
inline constexpr int32_t kSettingsMalformedItem = 4;

// Stores value_text under key as an integer, byte, double, text or block,
// chosen by the beginning of type_text and by size_text. An unknown type or
// size stores nothing and is not an error; a refused (over-long) setting
// gives -9; otherwise the store's result.
int32_t store_typed_setting(int32_t bag, const char* key, const char* size_text,
                            const char* type_text, const char* value_text);

// "BYTE", "DOUBLE", "STRING" or "DWORD" from the text after the key's last
// '.', and the size text that goes with the type.
std::string type_name_for_key(std::string_view key);
std::string size_text_for_type(std::string_view type_name);

// The whole of a settings file by the rules above; false (content empty)
// for a file refused or not readable to its end.
bool read_settings_file(const char* path, std::string& content);
// The same reader for any file the library reads whole: an 8-bit Windows
// path, a regular file of at most `limit` bytes, opened without waiting.
bool read_regular_file(const char* path, size_t limit, std::string& content);

int32_t load_bag_text_file(int32_t bag, const char* path);
// The same rules over text already in memory.
void load_bag_text(int32_t bag, std::string_view content);

int32_t load_settings_xml_file(int32_t bag, const char* path);
// The same rules over bytes already in memory.
int32_t load_settings_xml(int32_t bag, std::string_view content);

// Parses the first property item at or after *cursor and stores it. 0 on
// success (cursor on the value's closing quote) or when no item is left
// (cursor null); 4 when an item is opened but malformed or over-long
// (cursor just after the opening).
int32_t parse_property_item(int32_t bag, const char** cursor);

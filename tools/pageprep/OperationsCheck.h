// What the pageprep tool checks in an operations text before any page is
// processed, and the short switches that write the common operations.
//
// The library finds its flags by a plain substring search and passes over
// anything else, so a mistyped flag would leave every page unchanged and the
// run would report success. Here the text is split into words once its
// settings items are taken out; every word must be one of the library's
// flags ("_Do90DegreeRotation_" with its number), else the run stops.
//
// Settings items are checked one by one: a settings file that cannot be
// read, an item that is not a file or a property item, and a value that does
// not parse for the type its key (or the file's Type line) gives are
// reported. Whether a module reads a key at all, and as what type, is a
// question for the modules' settings tables: check_settings takes that
// lookup as a function (the tool passes one over the library's list of known
// settings), and without one the keys themselves are not judged. With it, a
// key no module reads is reported, a value is judged by the type the module
// reads as well as by the type it is stored as, and a setting stored in a
// kind the module does not read (a whole number where the module reads a
// double: the store keeps the two apart) is reported, as the module would
// pass it over.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pageprep_tool {

// The operations text a short switch stands for ("--deskew" ...), empty for
// a word that is no switch.
std::string switch_operations(std::string_view option);
// The switches and what they stand for, for the usage text.
std::string switch_usage();

// The words of the text that are no flag of the library.
std::vector<std::string> unknown_operations(const std::string& operations);

// What the modules' tables say of a settings key: whether some module reads
// it and, if so, the type the module reads it as, in the settings files'
// type names ("DWORD", "BYTE", "DOUBLE", "STRING"; empty: not judged).
struct KnownSetting {
  bool known = false;
  std::string type;
};
using KnownSettingKey = std::function<KnownSetting(std::string_view key)>;

// One warning per item or setting that cannot be used, naming it and why.
std::vector<std::string> check_settings(const std::string& operations, const KnownSettingKey& known_key);

}  // namespace pageprep_tool

// Result names of the pageprep tool; see OutputNames.h.
#include "OutputNames.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "pageprep/PageImages.h"

namespace pageprep_tool {
namespace {

// The widest page number a pattern may ask for.
constexpr int kMaxNumberWidth = 9;

// Walks the pattern, calling `text` for plain characters and for the stem
// (`stem` in place of "%s") and `number` with the zero flag and width of
// each page conversion; false at anything else.
template <typename Text, typename Number>
bool walk_pattern(const std::string& pattern, const std::string& stem, Text text, Number number) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      text(std::string(1, pattern[i]));
      continue;
    }
    if (++i >= pattern.size()) return false;
    if (pattern[i] == '%') {
      text("%");
      continue;
    }
    if (pattern[i] == 's') {
      text(stem);
      continue;
    }
    const bool zero = pattern[i] == '0';
    if (zero) ++i;
    int width = 0;
    while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])) != 0) {
      width = width * 10 + (pattern[i] - '0');
      // Tested at each digit, so a long run of digits cannot overflow the width: "%10d" fails at
      // its second digit.
      if (width > kMaxNumberWidth) return false;
      ++i;
    }
    // Only 'd' may follow a flag or width, so "%5s" is refused here.
    if (i >= pattern.size() || pattern[i] != 'd') return false;
    number(zero, width);
  }
  return true;
}

}  // namespace

bool check_name_pattern(const std::string& pattern, std::string* error) {
  if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos) {
    *error = "a name pattern names files in the output folder, without '/'";
    return false;
  }
  // A walk with callbacks that do nothing tests the syntax alone.
  if (!walk_pattern(pattern, "", [](const std::string&) {}, [](bool, int) {})) {
    *error = "a name pattern knows %s (the input's name), %d or %03d (the page number) and %%";
    return false;
  }
  // A trial name shows what the pattern makes: "%s" gives "x" and passes, "." stays "." and is
  // refused. An empty pattern passes too, since it expands to the stem.
  const std::string sample = expand_name_pattern(pattern, "x", 1);
  if (sample.empty() || sample == "." || sample == "..") {
    *error = "the name pattern makes no file name";
    return false;
  }
  return true;
}

bool pattern_numbers_pages(const std::string& pattern) {
  bool numbers = false;
  walk_pattern(pattern, "", [](const std::string&) {}, [&](bool, int) { numbers = true; });
  return numbers;
}

// Expects a pattern that check_name_pattern has passed: the walk's result is not looked at here,
// and a bad conversion would leave the name cut short at that point.
std::string expand_name_pattern(const std::string& pattern, const std::string& stem, int32_t page) {
  if (pattern.empty()) return stem;
  std::string name;
  walk_pattern(
      pattern, stem, [&](const std::string& piece) { name += piece; },
      [&](bool zero, int width) {
        char digits[32];
        // Page 7 gives "007" for "%03d" and "7" for "%d", whose width is 0; without the zero flag
        // the padding is spaces. A number wider than the width is not cut.
        std::snprintf(digits, sizeof digits, zero ? "%0*d" : "%*d", width, page);
        name += digits;
      });
  return name;
}

std::string NameBook::claim(const std::string& stem) {
  std::string name = stem;
  // Names with an added number are claimed too: the stems "x", "x", "x-2" in turn give "x", "x-2",
  // "x-2-2".
  for (int n = 2; taken_.count(name) != 0; ++n) name = stem + "-" + std::to_string(n);
  taken_.insert(name);
  return name;
}

std::string result_extension(const std::string& input, bool bitonal, bool several_pages) {
  // A TIFF input gets ".tif" however its own extension is spelt; other inputs keep theirs as
  // written, dot included.
  if (bitonal || several_pages || kind_of_path(input) == FileKind::kTiff) return ".tif";
  return std::filesystem::path(input).extension().string();
}

}  // namespace pageprep_tool

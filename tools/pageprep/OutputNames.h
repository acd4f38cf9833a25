// Names of the pageprep tool's result files, chosen before any page is
// processed so that no result of a run replaces another.
//
// A result is named after its input's stem, or after the --name pattern:
// "%s" is the input's stem, "%d" (with an optional zero flag and width, as
// "%03d") the page's number counted over the whole run from 1, "%%" a
// percent sign. A pattern with a page number writes every page to a file of
// its own; otherwise the pages of an input stay in one file. Names are
// claimed in input order; a name already claimed in the run (the same stem
// in two folders, "x.png" and "x.jpg", a pattern without "%s" or "%d") gets
// "-2", "-3", ... added. The extension is the input's (".tif" for bitonal
// results and for several pages in one file).
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace pageprep_tool {

// False with the reason when the pattern has another conversion, a path
// separator or no character of a name.
bool check_name_pattern(const std::string& pattern, std::string* error);
bool pattern_numbers_pages(const std::string& pattern);
// The pattern for an input stem and a page number (the stem when empty).
std::string expand_name_pattern(const std::string& pattern, const std::string& stem, int32_t page);

// The names claimed so far in a run.
class NameBook {
 public:
  // The stem itself when no earlier claim has it, else the first free
  // "stem-N" with N from 2.
  std::string claim(const std::string& stem);

 private:
  std::set<std::string> taken_;
};

// The extension a result is written with.
std::string result_extension(const std::string& input, bool bitonal, bool several_pages);

}  // namespace pageprep_tool

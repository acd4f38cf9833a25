// The words for a page of a file that cannot be read, in the form of the
// tools' shared file problems (tools/common FileProblems.h):
//
//   scans/batch.tif: damaged at page 7: the file ends early ...
//
// Kept here until the shared wording offers a page's damage.
#pragma once

#include <cstdint>
#include <string>

namespace pageprep_tool {

// "PATH: damaged at page N: REASON".
std::string DamagedAtPageMessage(const std::string& path, int32_t page, const std::string& reason);

}  // namespace pageprep_tool

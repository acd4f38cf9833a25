// What the result codes of page_prep_kit mean, for the pageprep tool's
// messages.
#pragma once

#include <cstdint>
#include <string>

namespace pageprep_tool {

std::string result_meaning(int32_t code);

}  // namespace pageprep_tool

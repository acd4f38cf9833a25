// A damaged page's words; see PageDamage.h.
#include "PageDamage.h"

namespace pageprep_tool {

std::string DamagedAtPageMessage(const std::string& path, int32_t page, const std::string& reason) {
  return path + ": damaged at page " + std::to_string(page) + ": " + reason;
}

}  // namespace pageprep_tool

// The project library's members of the structure rules: reference counting
// and the exception's description.
#include "tarn/Rules.h"

namespace Tarn {

DocStructureRule::~DocStructureRule() = default;

int32_t DocStructureRule::AddRefCount() { return ++ref_count_; }

int32_t DocStructureRule::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

DocStructureRuleException::~DocStructureRuleException() = default;

std::wstring DocStructureRuleException::GetErrorDescription() const {
  return BaseException::GetErrorDescription();
}

}  // namespace Tarn

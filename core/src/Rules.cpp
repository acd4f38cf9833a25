// The copy members of DocStructureRule: every member but the reference
// count, which stays with each object.
#include "tarn/Rules.h"

namespace Tarn {

DocStructureRule::DocStructureRule(const DocStructureRule& other)
    : name_(other.name_),
      structure_method_(other.structure_method_),
      confirm_allowed_(other.confirm_allowed_),
      owner_project_(other.owner_project_),
      description_localizations_(other.description_localizations_) {}

DocStructureRule& DocStructureRule::operator=(const DocStructureRule& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  structure_method_ = other.structure_method_;
  confirm_allowed_ = other.confirm_allowed_;
  owner_project_ = other.owner_project_;
  description_localizations_ = other.description_localizations_;
  return *this;
}

}  // namespace Tarn

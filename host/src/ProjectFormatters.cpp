// The project's field formatters (see Project.h): an owned list in the
// order they were added, looked up by name.
#include "tarn/FieldFormatter.h"
#include "tarn/Project.h"

namespace Tarn {

bool Project::FormatterExists(const std::wstring& name) { return GetFormatter(name) != nullptr; }

FieldFormatter* Project::GetFormatter(const std::wstring& name) {
  for (FieldFormatter* formatter : formatters_) {
    if (formatter->GetName() == name) return formatter;
  }
  return nullptr;
}

bool Project::AddFormatter(FieldFormatter* formatter) {
  // The null test has to come first because the later tests read the formatter's name. On false
  // the list is unchanged and the caller still owns the formatter; on true the project owns it and
  // will delete it.
  if (formatter == nullptr || formatter->GetName().empty() || FormatterExists(formatter->GetName())) return false;
  formatters_.push_back(formatter);
  formatter->SetProject(this);
  return true;
}

void Project::RemoveFormatter(const std::wstring& name) {
  for (auto it = formatters_.begin(); it != formatters_.end(); ++it) {
    if ((*it)->GetName() == name) {
      delete *it;
      formatters_.erase(it);
      // Leaving here is needed since erase invalidates the iterator. One match is enough because
      // AddFormatter turns away a name already in the list.
      return;
    }
  }
}

FieldFormatter* Project::GetFormatterByIndex(unsigned int index) {
  return index < formatters_.size() ? formatters_[index] : nullptr;
}

void Project::ClearFormatters() {
  std::vector<FieldFormatter*> taken;
  // The member list is emptied before the deletes start, so a lookup made while a formatter is
  // being destroyed finds nothing instead of a dangling pointer.
  taken.swap(formatters_);
  for (FieldFormatter* formatter : taken) delete formatter;
}

}  // namespace Tarn

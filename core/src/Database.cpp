// The copy members of Database: the owner and the callback as they are.
#include "tarn/Database.h"

namespace Tarn {

Database::Database(const Database& other) { CopyMembers(other); }

Database& Database::operator=(const Database& other) {
  if (this != &other) CopyMembers(other);
  return *this;
}

void Database::CopyMembers(const Database& other) {
  project_ = other.project_;
  change_callback_ = other.change_callback_;
}

}  // namespace Tarn

// The project library's members of Database and of the SQL exceptions:
// creation and reference counting, and the error descriptions.
#include <new>

#include "tarn/Database.h"
#include "tarn/SQLTypes.h"

namespace Tarn {

Database::Database() = default;

Database::~Database() = default;

Database* Database::Create() {
  auto* database = new (std::nothrow) Database();
  if (database == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return database;
}

int32_t Database::AddRefCount() { return ++ref_count_; }

int32_t Database::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

SQLQueryException::~SQLQueryException() = default;

std::wstring SQLQueryException::GetErrorDescription() const {
  std::wstring text = BaseException::GetErrorDescription();
  if (!detail_.empty()) text += L" (" + detail_ + L")";
  return text;
}

SQLDataTableException::~SQLDataTableException() = default;

std::wstring SQLDataTableException::GetErrorDescription() const {
  std::wstring text = BaseException::GetErrorDescription();
  if (!detail_.empty()) text += L" (" + detail_ + L")";
  return text;
}

}  // namespace Tarn

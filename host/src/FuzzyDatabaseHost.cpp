// The project library's members of FuzzyDatabase and DatabaseException:
// creation, reference counting, copies, the record-line splitter and the
// exception's description.
#include <new>

#include "tarn/FuzzyDatabase.h"
#include "tarn/RecordFilter.h"

namespace Tarn {

// Objects from Create live until Release brings their count to zero or below and deletes them.
// Copy construction and assignment share CopyMembers, which leaves the reference count alone
// because it belongs to the object and not to its contents. A record line is cut twice, first into
// fields by the column filter and then each field into words by the word filter.
FuzzyDatabase::~FuzzyDatabase() = default;

FuzzyDatabase* FuzzyDatabase::Create() {
  auto* database = new (std::nothrow) FuzzyDatabase();
  if (database == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return database;
}

int32_t FuzzyDatabase::AddRefCount() { return ++ref_count_; }

int32_t FuzzyDatabase::Release() {
  // The count is kept in a local because delete this ends the member's life before the return.
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

FuzzyDatabase::FuzzyDatabase(const FuzzyDatabase& other) { CopyMembers(other); }

FuzzyDatabase& FuzzyDatabase::operator=(const FuzzyDatabase& other) {
  if (this != &other) CopyMembers(other);
  return *this;
}

void FuzzyDatabase::CopyMembers(const FuzzyDatabase& other) {
  invalid_record_count_ = other.invalid_record_count_;
  fuzzy_type_ = other.fuzzy_type_;
  database_type_ = other.database_type_;
  keep_previous_version_ = other.keep_previous_version_;
}

bool FuzzyDatabase::SplitRecordLineRivo2(const std::wstring& line, RecordFilter* columnFilter,
                                         RecordFilter* wordFilter,
                                         std::vector<std::vector<std::wstring>>& columns,
                                         const std::vector<int32_t>&, int32_t, int32_t) {
  columns.clear();
  // The output is already cleared here, so a missing filter leaves an empty list, not the columns
  // of an earlier line.
  if (columnFilter == nullptr || wordFilter == nullptr) return false;
  std::vector<std::wstring> fields;
  columnFilter->SplitLine(line, fields);
  columns.reserve(fields.size());
  for (const std::wstring& field : fields) {
    std::vector<std::wstring> words;
    wordFilter->SplitLine(field, words);
    // A field without words still gets its entry, so column indexes match field indexes.
    columns.push_back(std::move(words));
  }
  return true;
}

DatabaseException::~DatabaseException() = default;

std::wstring DatabaseException::GetErrorDescription() const {
  std::wstring text = BaseException::GetErrorDescription();
  if (!second_text_.empty()) text += L" (" + second_text_ + L")";
  return text;
}

}  // namespace Tarn

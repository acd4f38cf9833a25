// FuzzyDatabase: a project's description of a database that is searched
// fuzzily through the record-search engine, with its line splitter; and
// DatabaseException, the project library's database error with a second
// text. Importing and searching belong to the callers and the engine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class RecordFilter;

enum eFuzzyType : int32_t {
  FT_Default = 0,
};

enum eDatabaseType : int32_t {
  DT_TextFile = 0,
  DT_Odbc = 1,
};

class TARN_EXPORT FuzzyDatabase {
 public:
  // Throws BaseException(5) when it cannot be allocated; one reference.
  static FuzzyDatabase* Create();
  virtual ~FuzzyDatabase();
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  // Copies every setting; the reference count stays with each object.
  FuzzyDatabase(const FuzzyDatabase& other);
  FuzzyDatabase& operator=(const FuzzyDatabase& other);

  int32_t GetInvalidRecordCount() const { return invalid_record_count_; }
  eFuzzyType GetFuzzyType() const { return fuzzy_type_; }
  void SetFuzzyType(eFuzzyType type) { fuzzy_type_ = type; }
  eDatabaseType GetDatabaseType() const { return database_type_; }
  bool GetKeepPreviousFuzzyDatabaseVersion() const { return keep_previous_version_; }
  void SetKeepPreviousFuzzyDatabaseVersion(bool keep) { keep_previous_version_ = keep; }

  // Splits one line into columns with columnFilter and each column into
  // words with wordFilter: columns gets one list of words per column found
  // (a column without words gets an empty list). columnTypes and the two
  // numbers are accepted for the callers' sake; the split does not depend
  // on them. False when either filter is missing (columns then empty).
  static bool SplitRecordLineRivo2(const std::wstring& line, RecordFilter* columnFilter,
                                   RecordFilter* wordFilter,
                                   std::vector<std::vector<std::wstring>>& columns,
                                   const std::vector<int32_t>& columnTypes, int32_t first, int32_t count);

 protected:
  FuzzyDatabase() = default;

 private:
  void CopyMembers(const FuzzyDatabase& other);

  int32_t ref_count_ = 1;
  int32_t invalid_record_count_ = 0;
  eFuzzyType fuzzy_type_ = FT_Default;
  eDatabaseType database_type_ = DT_TextFile;
  bool keep_previous_version_ = false;
};

class TARN_EXPORT DatabaseException : public BaseException {
 public:
  explicit DatabaseException(int32_t errorId) : BaseException(errorId) {}
  DatabaseException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  DatabaseException(int32_t errorId, const std::wstring& text, std::wstring secondText)
      : BaseException(errorId, text), second_text_(std::move(secondText)) {}
  DatabaseException(const DatabaseException&) = default;
  DatabaseException& operator=(const DatabaseException&) = default;
  ~DatabaseException() override;
  std::wstring GetErrorDescription() const override;

  const std::wstring& GetSecondText() const { return second_text_; }

 private:
  std::wstring second_text_;
};

}  // namespace Tarn

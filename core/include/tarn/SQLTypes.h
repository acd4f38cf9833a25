// The SQL description classes of a project's databases: a table with its
// fields (SQLDataTable, SQLTableField), a query against one table (SQLQuery),
// a result (SQLRecordSet of SQLRow records of SQLColumn values) and the two
// exceptions. Building SQL text, running queries and reading results belong
// to the project library; no component runs a query, so these classes carry
// their data and accessors only.
//
// Members that carry no accessor and that nothing reads are not kept. The
// lists of pointers (table fields, where clauses, rows, columns) do not
// own what they point to: copies share the pointed-to objects, and whoever
// made them frees them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Project;

class TARN_EXPORT SQLTableField {
 public:
  SQLTableField(const SQLTableField&) = default;
  SQLTableField& operator=(const SQLTableField&) = default;
  ~SQLTableField() = default;

  int32_t GetIndex() const { return index_; }
  const std::wstring& GetName() const { return name_; }
  int32_t GetType() const { return type_; }

 protected:
  SQLTableField() = default;

 private:
  int32_t index_ = -1;
  std::wstring name_;
  int32_t type_ = 0;
};

class TARN_EXPORT SQLDataTable {
 public:
  SQLDataTable() = default;
  SQLDataTable(const SQLDataTable&) = default;
  SQLDataTable& operator=(const SQLDataTable&) = default;

  void SetProject(Project* project) { project_ = project; }
  const std::vector<SQLTableField*>& GetFields() const { return fields_; }

 private:
  Project* project_ = nullptr;          // not owned
  std::vector<SQLTableField*> fields_;  // not owned
};

class TARN_EXPORT SQLQuery {
 public:
  SQLQuery() = default;
  SQLQuery(const SQLQuery&) = default;
  SQLQuery& operator=(const SQLQuery&) = default;

  SQLDataTable* GetDataTable() const { return data_table_; }
  void SetDataTable(SQLDataTable* table) { data_table_ = table; }
  int GetSelectFieldsCount() const { return static_cast<int>(select_fields_.size()); }
  int GetOrderByFieldsCount() const { return static_cast<int>(order_by_fields_.size()); }
  int GetWhereClausesCount() const { return static_cast<int>(where_clauses_.size()); }
  std::wstring GetCustomWhere() const { return custom_where_; }
  int GetTopN() const { return top_n_; }
  bool GetDistinct() const { return distinct_; }
  std::wstring GetCountField() const { return count_field_; }

 private:
  SQLDataTable* data_table_ = nullptr;  // not owned
  std::vector<std::wstring> select_fields_;
  std::vector<std::wstring> order_by_fields_;
  std::vector<void*> where_clauses_;  // not owned
  std::wstring custom_where_;
  int top_n_ = 0;
  bool distinct_ = false;
  std::wstring count_field_;
};

class TARN_EXPORT SQLColumn {
 public:
  SQLColumn(const SQLColumn&) = default;
  SQLColumn& operator=(const SQLColumn&) = default;
  ~SQLColumn() = default;

  const std::wstring& GetName() const { return name_; }
  const std::wstring& GetValue() const { return value_; }
  int32_t GetType() const { return type_; }

 protected:
  SQLColumn() = default;

 private:
  std::wstring name_;
  std::wstring value_;
  int32_t type_ = 0;
};

class TARN_EXPORT SQLRow {
 public:
  SQLRow() = default;
  SQLRow(const SQLRow&) = default;
  SQLRow& operator=(const SQLRow&) = default;

  const std::vector<SQLColumn*>& GetColumns() const { return columns_; }

 private:
  std::vector<SQLColumn*> columns_;  // not owned
};

class TARN_EXPORT SQLRecordSet {
 public:
  SQLRecordSet() = default;
  SQLRecordSet(const SQLRecordSet&) = default;
  SQLRecordSet& operator=(const SQLRecordSet&) = default;

  const std::vector<SQLRow*>& GetRows() const { return rows_; }

 private:
  std::vector<SQLRow*> rows_;  // not owned
};

// A failed query: the message goes to the base, the detail (for example the
// SQL text concerned) is kept apart.
class TARN_EXPORT SQLQueryException : public BaseException {
 public:
  explicit SQLQueryException(int32_t errorId) : BaseException(errorId) {}
  SQLQueryException(int32_t errorId, const std::wstring& message, std::wstring detail)
      : BaseException(errorId, message), detail_(std::move(detail)) {}
  SQLQueryException(const SQLQueryException&) = default;
  SQLQueryException& operator=(const SQLQueryException&) = default;
  ~SQLQueryException() override;
  std::wstring GetErrorDescription() const override;

  const std::wstring& GetDetail() const { return detail_; }

 private:
  std::wstring detail_;
};

class TARN_EXPORT SQLDataTableException : public BaseException {
 public:
  explicit SQLDataTableException(int32_t errorId) : BaseException(errorId) {}
  SQLDataTableException(int32_t errorId, const std::wstring& message) : BaseException(errorId, message) {}
  SQLDataTableException(int32_t errorId, const std::wstring& message, std::wstring detail)
      : BaseException(errorId, message), detail_(std::move(detail)) {}
  SQLDataTableException(const SQLDataTableException&) = default;
  SQLDataTableException& operator=(const SQLDataTableException&) = default;
  ~SQLDataTableException() override;
  std::wstring GetErrorDescription() const override;

  const std::wstring& GetDetail() const { return detail_; }

 private:
  std::wstring detail_;
};

}  // namespace Tarn

// The database, SQL and rule classes of a project: defaults, counts, owner
// tests, copies that share what they point to, and the exceptions.
#include <gtest/gtest.h>

#include <string>

#include "tarn/Database.h"
#include "tarn/FuzzyDatabase.h"
#include "tarn/Rules.h"
#include "tarn/SQLTypes.h"

namespace Tarn {
namespace {

// The SQL value classes have protected constructors: the project library
// makes them. These helpers stand in for it.
struct TableField : SQLTableField {};
// The implicit constructor of a derived struct may call the protected one of its base, so an empty
// body is enough.
struct Column : SQLColumn {};

TEST(SQLTypes, NewTableFieldAndColumnDefaults) {
  const TableField field;
  // An index of -1 marks a field without a position, since 0 would be a valid one.
  EXPECT_EQ(field.GetIndex(), -1);
  EXPECT_EQ(field.GetName(), L"");
  EXPECT_EQ(field.GetType(), 0);
  const Column column;
  EXPECT_EQ(column.GetName(), L"");
  EXPECT_EQ(column.GetValue(), L"");
  EXPECT_EQ(column.GetType(), 0);
}

TEST(SQLTypes, QueryWithoutListsCountsZero) {
  SQLQuery query;
  EXPECT_EQ(query.GetSelectFieldsCount(), 0);
  EXPECT_EQ(query.GetOrderByFieldsCount(), 0);
  EXPECT_EQ(query.GetWhereClausesCount(), 0);
  EXPECT_EQ(query.GetDataTable(), nullptr);
  // The table is a local, so neither the query nor its copy may delete it. They hold its address,
  // and the copy points to the same table.
  SQLDataTable table;
  query.SetDataTable(&table);
  const SQLQuery copy(query);
  EXPECT_EQ(copy.GetDataTable(), &table);
  EXPECT_TRUE(table.GetFields().empty());
  // The temporary lives to the end of the full expression, so its rows can still be inspected
  // here.
  EXPECT_TRUE(SQLRecordSet().GetRows().empty());
  EXPECT_TRUE(SQLRow().GetColumns().empty());
}

TEST(SQLTypes, ExceptionsKeepMessageAndDetailApart) {
  const SQLQueryException query(7, L"query failed", L"SELECT x");
  EXPECT_EQ(query.GetMessageText(), L"query failed");
  EXPECT_EQ(query.GetDetail(), L"SELECT x");
  const SQLQueryException copy(query);
  EXPECT_EQ(copy.GetDetail(), L"SELECT x");
  // The description includes the detail, while the message text above stays free of it.
  EXPECT_NE(copy.GetErrorDescription().find(L"SELECT x"), std::wstring::npos);
  const SQLDataTableException table(8, L"no table");
  EXPECT_EQ(table.GetDetail(), L"");
  SQLDataTableException assigned(1);
  // The target was built from an id alone, so the assignment has to bring over the id and both
  // texts.
  assigned = SQLDataTableException(9, L"m", L"d");
  EXPECT_EQ(assigned.GetErrorId(), 9);
  EXPECT_EQ(assigned.GetDetail(), L"d");
}

TEST(Database, OwnerTestAndCopies) {
  Database* database = Database::Create();
  EXPECT_FALSE(database->HasProject());
  // The cast pointer does not lead to a real project, so nothing in this test may reach through
  // it. It serves as a non-null value for the owner test.
  database->SetProject(reinterpret_cast<Project*>(database));  // any non-null owner
  EXPECT_TRUE(database->HasProject());
  Database* copy = Database::Create();
  *copy = *database;
  EXPECT_TRUE(copy->HasProject());
  // The copy was created with its own reference, and assigning over it has not changed that count:
  // both releases reach 0.
  EXPECT_EQ(copy->Release(), 0);
  EXPECT_EQ(database->Release(), 0);
}

TEST(FuzzyDatabase, SettingsAndCopies) {
  FuzzyDatabase* database = FuzzyDatabase::Create();
  EXPECT_EQ(database->GetInvalidRecordCount(), 0);
  database->SetKeepPreviousFuzzyDatabaseVersion(true);
  // A copy on the stack is ended by its scope and must not be released. It outlives the original,
  // which is released two lines below.
  FuzzyDatabase copy(*database);
  EXPECT_TRUE(copy.GetKeepPreviousFuzzyDatabaseVersion());
  EXPECT_EQ(database->Release(), 0);
  const DatabaseException e(3, L"text", L"second");
  EXPECT_EQ(e.GetSecondText(), L"second");
  // Without a second text the getter returns an empty string.
  EXPECT_EQ(DatabaseException(3, L"text").GetSecondText(), L"");
}

TEST(ValidationRule, AccessorsAndCounts) {
  ValidationRule rule;
  // A new rule has neither list filled, and both counts answer 0 instead of failing.
  EXPECT_EQ(rule.GetValidationMethodCount(), 0u);
  EXPECT_EQ(rule.GetDependentFieldsCount(), 0u);
  rule.SetName(L"Sum");
  rule.SetIsTableRule(true);
  rule.SetIndex(4);
  const ValidationRule copy(rule);
  EXPECT_EQ(copy.GetName(), L"Sum");
  EXPECT_TRUE(copy.GetIsTableRule());
  EXPECT_EQ(copy.GetIndex(), 4);
}

// The base class cannot be instantiated by itself. These stubs make it concrete, so that the name
// handling it provides can be tested.
class StructureRule : public DocStructureRule {
 public:
  bool CheckDocument(XDocument*) override { return true; }
  XmlNode* SaveXML(const std::wstring&) override { return nullptr; }
  void LoadXML(XmlNode*, int, int) override {}
  const std::wstring& GetType() override { return type_; }

 private:
  // `GetType` returns a reference, so the text needs a member to live in; a string built inside
  // the function would be gone on return.
  std::wstring type_ = L"test";
};

TEST(DocStructureRule, NameIsASeparateCopy) {
  StructureRule rule;
  std::wstring name = L"Pages";
  rule.SetName(name);
  // The name is changed at both ends, first the string passed in and later the one handed out. The
  // rule has to keep "Pages" through both.
  name += L"!";
  std::wstring got = rule.GetName();
  EXPECT_EQ(got, L"Pages");
  got.clear();
  EXPECT_EQ(rule.GetName(), L"Pages");
  StructureRule other;
  other = rule;
  EXPECT_EQ(other.GetName(), L"Pages");
  const DocStructureRuleException e(12, L"bad");
  EXPECT_EQ(DocStructureRuleException(e).GetErrorId(), 12);
}

}  // namespace
}  // namespace Tarn

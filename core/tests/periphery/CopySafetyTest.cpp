// Every class of this area that can be copied is copied, assigned, assigned
// to itself and destroyed with owned data in it; under the sanitizer build a
// copy that shared memory with its source would be freed twice here.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "tarn/BoxDetection.h"
#include "tarn/Database.h"
#include "tarn/FieldDef.h"
#include "tarn/FieldDetection.h"
#include "tarn/FuzzyDatabase.h"
#include "tarn/LinesDetection.h"
#include "tarn/RecordFilter.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/RivoTextStore.h"
#include "tarn/Rules.h"
#include "tarn/SQLTypes.h"
#include "tarn/TextReader.h"
#include "tarn/XDocTextLine.h"

namespace Tarn {
namespace {

// Copy-constructs, assigns (to a fresh object and to itself) and lets all
// three go out of scope.
template <typename T>
void CopyAssignDestroy(const T& source) {
  // The copies are made while the source still holds its data. All three objects then own
  // something at once, and each destructor has to free storage of its own.
  T copy(source);
  // Starting from the source rather than from an empty object means the next assignment has to
  // replace data that is already owned.
  T assigned(source);
  assigned = copy;
  // Going through a reference gives a true self-assignment without writing `assigned = assigned`,
  // which compilers such as Clang warn about. An operator that frees its old data before reading
  // the source would lose it here.
  T& self = assigned;
  assigned = self;
}

TEST(CopySafety, ValueClasses) {
  Rivo2::TextItem item(L"owned text");
  CopyAssignDestroy(item);

  Rivo2::TextStore store;
  store.Insert(L"one");
  store.Insert(new Rivo2::TextItem(L"two"));
  // The cast picks the pointer overload, so a null entry is stored and copied along with the two
  // real ones.
  store.Insert(static_cast<Rivo2::TextItem*>(nullptr));
  CopyAssignDestroy(store);

  // Saving and reopening gives a store filled by `Open` instead of `Insert`, so data built along
  // both paths gets copied.
  std::stringstream stream;
  store.Save(stream);
  Rivo2::TextStore opened;
  opened.Open(&stream);
  CopyAssignDestroy(opened);

  int32_t code = 0;
  Rivo2::ResItem64 result(0.5f, 9, &code);
  // Resizing makes the vectors hold real storage; empty ones would have nothing to free twice.
  result.GetWordEdges().resize(3);
  result.GetFieldEdges().resize(2);
  CopyAssignDestroy(result);
  // The temporary binds to the const reference and lives until the full call has ended, so it
  // outlasts the copies made inside.
  CopyAssignDestroy(Rivo2::FullResItem(Rivo2::RWIndex_t(1, 2), 0.5f, 1, 2, 3));
  Rivo2::VessantSearchResult vessant;
  vessant.GetFullRes().resize(4);
  CopyAssignDestroy(vessant);
  CopyAssignDestroy(Rivo2::Grell2Parameters());
  CopyAssignDestroy(Rivo2::QueryParameters());

  RecordFilter filter;
  filter.AddSubstitutionPair(L"\u00e4", L"ae");
  filter.SetDelimiterChars(L";");
  CopyAssignDestroy(filter);
  CopyAssignDestroy(SubstitutionPair(L"a", L"b"));

  FieldDef def;
  def.SetName(L"Total");
  def.AddSubField(std::make_unique<SubFieldDef>());
  CopyAssignDestroy(def);
  CopyAssignDestroy(SubFieldDef());

  LinesDetection lines;
  lines.AddHorLine(sLineInfo{});
  // Passing false still sizes the mark lists, for lines and combs, so the copies have marks to
  // carry.
  lines.SelectAllHLinesForDeletion(false);
  CopyAssignDestroy(lines);
  FieldDetection fields;
  fields.AddField(sFieldInfo{});
  fields.AddLinesDetection(&lines);
  CopyAssignDestroy(fields);
  BoxDetection boxes;
  boxes.GetBoxes().resize(2);
  CopyAssignDestroy(boxes);
  CheckBoxDetection checks;
  checks.GetCheckBoxes().resize(2);
  CopyAssignDestroy(checks);
  CombInfo comb;
  comb.GetCells().resize(5);
  CopyAssignDestroy(comb);
  CopyAssignDestroy(DebugInfo());

  CopyAssignDestroy(SQLQuery());
  CopyAssignDestroy(SQLDataTable());
  CopyAssignDestroy(SQLRow());
  CopyAssignDestroy(SQLRecordSet());
  CopyAssignDestroy(ValidationRule());
  CopyAssignDestroy(SQLQueryException(1, L"m", L"d"));
  CopyAssignDestroy(SQLDataTableException(1, L"m", L"d"));
  CopyAssignDestroy(DocStructureRuleException(1, L"m"));
  CopyAssignDestroy(DatabaseException(1, L"m", L"s"));
  CopyAssignDestroy(FieldException(1, L"m"));
}

TEST(CopySafety, ReaderWithAnOpenFile) {
  TextReader* reader = TextReader::Create();
  reader->Open(L"/proc/self/status");
  CopyAssignDestroy(*reader);
  // The copies are already destroyed at this point. The source can still deliver a line, so their
  // destruction has not closed its file.
  EXPECT_FALSE(reader->GetNextLine().empty());
  reader->Release();
}

TEST(CopySafety, ReferenceCountedClasses) {
  Rivo2::ResultsStore* store = Rivo2::ResultsStore::Create();
  int32_t code = 0;
  Rivo2::ResItem64 item(0.25f, 4, &code);
  store->push_back(item);
  auto* storeCopy = new Rivo2::ResultsStore(*store);
  *storeCopy = *store;
  // Both calls have to return 0: copying and assigning leave each object with a single reference
  // of its own.
  EXPECT_EQ(storeCopy->Release(), 0);
  EXPECT_EQ(store->Release(), 0);

  Rivo2::RivoQuery* query = Rivo2::RivoQuery::Create(Rivo2::eQueryTypeRecord);
  query->InsertQueryWord(L"10115", 3.0f, Rivo2::eStrTypeText, 0, 0);
  auto* queryCopy = new Rivo2::RivoQuery(*query);
  *queryCopy = *query;
  // The assignment replaces the word list. Had it appended, the copy would now count 2.
  EXPECT_EQ(queryCopy->GetQueryWordsCount(), 1u);
  EXPECT_EQ(queryCopy->Release(), 0);
  EXPECT_EQ(query->Release(), 0);

  Database* database = Database::Create();
  auto* databaseCopy = new Database(*database);
  EXPECT_EQ(databaseCopy->Release(), 0);
  EXPECT_EQ(database->Release(), 0);

  FuzzyDatabase* fuzzy = FuzzyDatabase::Create();
  auto* fuzzyCopy = new FuzzyDatabase(*fuzzy);
  EXPECT_EQ(fuzzyCopy->Release(), 0);
  EXPECT_EQ(fuzzy->Release(), 0);

  XDocTextLine* line = XDocTextLine::Create();
  line->SetStringTag(L"tag");
  auto* lineCopy = new XDocTextLine(*line);
  *lineCopy = *line;
  // These lines are ended with `Destroy` instead of `Release`. The tag set above gives both
  // objects text to free.
  lineCopy->Destroy();
  line->Destroy();
}

}  // namespace
}  // namespace Tarn

// The record-search index: keyword records searched word by word, address
// records searched with weighted words, thresholds and limits, the edges of
// a result, and the index file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tarn/RecordSearch.h"
#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Rivo2 {
namespace {

// Releases a reference-counted object at the end of a scope.
template <typename T>
struct Ref {
  explicit Ref(T* p) : ptr(p) {}
  ~Ref() { ptr->Release(); }
  T* operator->() const { return ptr; }
  T* ptr;
};

// One record per keyword (record id i + 1), one item per word of it, all of
// field 1.
RecordSearch* KeywordIndex(const std::vector<std::vector<std::wstring>>& keywords) {
  RecordSearch* index = RecordSearch::Create();
  uint64_t id = 0;
  for (const auto& words : keywords) {
    index->InsertRecordHead(++id);
    for (const std::wstring& word : words) EXPECT_EQ(index->InsertItem(word, 1, eStrTypeText, false), 0);
    EXPECT_EQ(index->InsertRecord(), 0);
  }
  index->FixateActive();
  return index;
}

ResultsStore* Search(RecordSearch* index, const std::vector<std::pair<std::wstring, float>>& words, eQueryType type,
                     eSearchMap map, uint32_t maximum, double threshold) {
  Ref<RivoQuery> query(RivoQuery::Create(type));
  for (const auto& [word, weight] : words) query->InsertQueryWord(word, weight, eStrTypeText, 0, 0);
  query->GetQueryParams().SetMaximumResults(maximum);
  query->GetQueryParams().SetMinThreshold(threshold);
  query->GetQueryParams().SetMap(map);
  return index->SearchForRecord(query.ptr);
}

TEST(RecordSearch, KeywordWordsFindTheirRecordAndPosition) {
  Ref<RecordSearch> index(KeywordIndex({{L"invoice", L"number"}, {L"invoice", L"date"}, {L"order"}}));
  Ref<ResultsStore> first(Search(index.ptr, {{L"invoice", 1.0f}}, eQueryTypeKeyword, eSearchMapKeyword, 10, 0.5));
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ(first->GetResults()[0].GetRecID(), 1u);
  EXPECT_EQ(first->GetResults()[1].GetRecID(), 2u);
  EXPECT_EQ(first->GetResults()[0].GetScore(), 1.0f);
  EXPECT_EQ(first->GetResults()[0].GetFieldEdges().at(0).GetField(), 1);

  // The second word of a two-word keyword reports the second position.
  Ref<ResultsStore> second(Search(index.ptr, {{L"number", 1.0f}}, eQueryTypeKeyword, eSearchMapKeyword, 10, 0.5));
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ(second->GetBestRecID(), 1u);
  EXPECT_EQ(second->GetResults()[0].GetFieldEdges().at(0).GetField(), 2);
  EXPECT_EQ(second->GetResults()[0].GetFieldEdges().at(0).GetSubfield(), 1);

  // A misread word still scores; an unrelated one stays below the threshold.
  Ref<ResultsStore> misread(Search(index.ptr, {{L"lnvoice", 1.0f}}, eQueryTypeKeyword, eSearchMapKeyword, 10, 0.5));
  ASSERT_FALSE(misread->empty());
  EXPECT_GT(misread->GetBestScore(), 0.5f);
  EXPECT_LT(misread->GetBestScore(), 1.0f);
  Ref<ResultsStore> none(Search(index.ptr, {{L"total", 1.0f}}, eQueryTypeKeyword, eSearchMapKeyword, 10, 0.5));
  EXPECT_TRUE(none->empty());
}

TEST(RecordSearch, TheKeywordMapUsesEachItemOnce) {
  Ref<RecordSearch> index(KeywordIndex({{L"no"}}));
  Ref<ResultsStore> keyword(
      Search(index.ptr, {{L"no", 1.0f}, {L"no", 1.0f}}, eQueryTypeKeyword, eSearchMapKeyword, 10, 0.0));
  ASSERT_EQ(keyword->size(), 1u);
  EXPECT_FLOAT_EQ(keyword->GetBestScore(), 0.5f);
  EXPECT_EQ(keyword->GetResults()[0].GetFieldEdges().size(), 1u);
  Ref<ResultsStore> any(Search(index.ptr, {{L"no", 1.0f}, {L"no", 1.0f}}, eQueryTypeRecord, eSearchMapAnyField, 10, 0.0));
  EXPECT_EQ(any->GetBestScore(), 1.0f);
}

TEST(RecordSearch, WeightedWordsRankAddressRecords) {
  RecordSearch* built = RecordSearch::Create();
  const std::vector<std::pair<std::wstring, std::wstring>> groups = {
      {L"10115", L"berlin"}, {L"80331", L"muenchen"}, {L"10117", L"berlin"}, {L"50667", L"koeln"}};
  uint64_t position = 0;
  for (const auto& [zip, city] : groups) {
    built->InsertRecordHead(position);
    built->InsertItem(zip, 1, eStrTypeText, false);
    built->InsertItem(city, 2, eStrTypeText, false);
    built->InsertRecord();
    position += 40;
  }
  built->FixateActive();
  Ref<RecordSearch> index(built);
  Ref<ResultsStore> results(
      Search(index.ptr, {{L"10115", 3.0f}, {L"berlin", 2.0f}}, eQueryTypeRecord, eSearchMapAnyField, 500, 0.2));
  ASSERT_GE(results->size(), 2u);
  EXPECT_EQ(results->GetResults()[0].GetRecID(), 0u);
  EXPECT_EQ(results->GetResults()[0].GetScore(), 1.0f);
  EXPECT_EQ(results->GetResults()[1].GetRecID(), 80u);
  EXPECT_LT(results->GetResults()[1].GetScore(), 1.0f);

  Ref<ResultsStore> limited(
      Search(index.ptr, {{L"10115", 3.0f}, {L"berlin", 2.0f}}, eQueryTypeRecord, eSearchMapAnyField, 1, 0.2));
  EXPECT_EQ(limited->size(), 1u);
}

TEST(RecordSearch, ItemsWithoutHeadAreRefused) {
  Ref<RecordSearch> index(RecordSearch::Create());
  EXPECT_EQ(index->InsertItem(L"x", 1, eStrTypeText, false), -1);
  EXPECT_EQ(index->InsertRecord(), -1);
  index->InsertRecordHead(5);
  index->InsertItem(L"dropped", 1, eStrTypeText, false);
  index->FixateActive();
  EXPECT_EQ(index->GetRecordCount(), 0u);
  Ref<ResultsStore> empty(index->SearchForRecord(nullptr));
  EXPECT_TRUE(empty->empty());
}

class RecordSearchFile : public ::testing::Test {
 protected:
  std::wstring Path(const char* name) const { return tarn::platform::FromNativePath(folder_.File(name).string()); }
  tarn::testing::TempFolder folder_;
};

TEST_F(RecordSearchFile, SavedIndexAnswersAlike) {
  Ref<RecordSearch> index(KeywordIndex({{L"Stra\u00dfe"}, {L"\u00e9t\u00e9", L"caf\u00e9"}}));
  index->SetToDictionary();
  index->Save(Path("Grell.tk"));
  Ref<RecordSearch> opened(RecordSearch::Create(Path("Grell.tk"), false, true));
  EXPECT_EQ(opened->GetRecordCount(), 2u);
  EXPECT_TRUE(opened->GetIsDictionary());
  EXPECT_EQ(opened->GetModuleCount(), 1u);
  Ref<ResultsStore> results(Search(opened.ptr, {{L"caf\u00e9", 1.0f}}, eQueryTypeKeyword, eSearchMapKeyword, 10, 0.5));
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ(results->GetBestRecID(), 2u);
  EXPECT_EQ(results->GetResults()[0].GetFieldEdges().at(0).GetField(), 2);
}

TEST_F(RecordSearchFile, MissingAndMalformedFilesAreRefused) {
  try {
    RecordSearch::Create(Path("missing.tk"), false, true);
    FAIL();
  } catch (const RivoException& e) {
    EXPECT_EQ(e.GetErrorId(), kRivoErrorNoIndexFile);
  }
  Ref<RecordSearch> index(KeywordIndex({{L"a", L"b"}}));
  index->Save(Path("whole.tk"));
  std::ifstream whole(folder_.File("whole.tk"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // Every cut of the file short of its end is refused.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::ofstream(folder_.File("cut.tk"), std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
    try {
      RecordSearch::Create(Path("cut.tk"), false, true);
      ADD_FAILURE() << cut;
    } catch (const RivoException& e) {
      EXPECT_EQ(e.GetErrorId(), kRivoErrorIndexFile) << cut;
    }
  }
}

TEST(RecordSearch, CopiesHoldTheirOwnRecords) {
  Ref<RecordSearch> index(KeywordIndex({{L"one"}}));
  Ref<RecordSearch> copy(new RecordSearch(*index.ptr));
  copy->InsertRecordHead(9);
  copy->InsertItem(L"two", 1, eStrTypeText, false);
  copy->InsertRecord();
  EXPECT_EQ(copy->GetRecordCount(), 2u);
  EXPECT_EQ(index->GetRecordCount(), 1u);
  uint32_t a = 0, b = 0, c = 0;
  index->SetModuleSizePrms(1, 2, 3);
  index->GetModuleSizePrms(&a, &b, &c);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  *copy.ptr = *index.ptr;
  EXPECT_EQ(copy->GetRecordCount(), 1u);
}

}  // namespace
}  // namespace Rivo2

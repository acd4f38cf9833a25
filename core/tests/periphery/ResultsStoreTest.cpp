// The result list of a search: appending, replacing, merging, sorting by
// score and the best result.
#include <gtest/gtest.h>

#include <vector>

#include "tarn/RivoResults.h"

namespace Rivo2 {
namespace {

ResItem64 Result(float score, uint64_t id) {
  int32_t code = 0;
  return ResItem64(score, id, &code);
}

std::vector<uint64_t> Ids(const ResultsStore& store) {
  std::vector<uint64_t> ids;
  for (const ResItem64& item : store.GetResults()) ids.push_back(item.GetRecID());
  return ids;
}

class ResultsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_ = ResultsStore::Create(); }
  void TearDown() override { store_->Release(); }
  ResultsStore* store_ = nullptr;
};

TEST_F(ResultsStoreTest, EmptyStoreHasNoBestResult) {
  EXPECT_TRUE(store_->empty());
  EXPECT_EQ(store_->GetBestRecID(), 0u);
  EXPECT_EQ(store_->GetBestScore(), 0.0f);
}

TEST_F(ResultsStoreTest, BestResultSortsByScoreKeepingTies) {
  for (auto [score, id] : {std::pair{0.5f, 1ull}, {0.75f, 2ull}, {0.5f, 3ull}, {0.75f, 4ull}}) {
    ResItem64 item = Result(score, id);
    store_->push_back(item);
  }
  EXPECT_EQ(Ids(*store_), (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(store_->GetBestRecID(), 2u);
  EXPECT_EQ(store_->GetBestScore(), 0.75f);
  EXPECT_EQ(Ids(*store_), (std::vector<uint64_t>{2, 4, 1, 3}));
}

TEST_F(ResultsStoreTest, ChangesAppendReplaceAndMerge) {
  ResItem64 a = Result(0.1f, 10);
  EXPECT_EQ(store_->push_back(a), 1u);
  std::vector<ResItem64> more = {Result(0.2f, 20), Result(0.3f, 30)};
  store_->InsertResults(more);
  EXPECT_EQ(Ids(*store_), (std::vector<uint64_t>{10, 20, 30}));

  ResultsStore* other = ResultsStore::Create();
  other->SetResults({Result(0.4f, 40)});
  store_->Insert(*other);
  EXPECT_EQ(Ids(*store_), (std::vector<uint64_t>{10, 20, 30, 40}));
  // Merging a store into itself doubles its list.
  store_->Insert(*store_);
  EXPECT_EQ(store_->size(), 8u);

  other->Init(*store_);
  EXPECT_EQ(other->size(), 8u);
  *other = *other;
  EXPECT_EQ(other->size(), 8u);
  other->Release();

  store_->clear();
  EXPECT_TRUE(store_->empty());
}

TEST_F(ResultsStoreTest, AChangeAfterSortingSortsAgain) {
  ResItem64 low = Result(0.2f, 1);
  store_->push_back(low);
  EXPECT_EQ(store_->GetBestRecID(), 1u);
  ResItem64 high = Result(0.8f, 2);
  store_->push_back(high);
  EXPECT_EQ(store_->GetBestRecID(), 2u);
}

TEST_F(ResultsStoreTest, CopyHoldsItsOwnResultsAndReference) {
  ResItem64 item = Result(0.6f, 6);
  store_->push_back(item);
  auto* copy = new ResultsStore(*store_);
  EXPECT_EQ(Ids(*copy), (std::vector<uint64_t>{6}));
  EXPECT_EQ(copy->AddRefCount(), 2);
  EXPECT_EQ(copy->Release(), 1);
  EXPECT_EQ(copy->Release(), 0);
  EXPECT_EQ(Ids(*store_), (std::vector<uint64_t>{6}));
}

}  // namespace
}  // namespace Rivo2

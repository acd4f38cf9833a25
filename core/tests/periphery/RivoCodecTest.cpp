// The packed values of the record-search types: the 16-bit score, the index
// word, the string data of a detailed result, and the query's bounded reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/RivoScore.h"

namespace Rivo2 {
namespace {

struct ScoreCase {
  double score;
  uint16_t stored;
  float read;
};

class ScoreCodec : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreCodec, StoresTheFlooredCountAndReadsItBack) {
  const ScoreCase& c = GetParam();
  EXPECT_EQ(EncodeScore(c.score), c.stored);
  EXPECT_FLOAT_EQ(DecodeScore(c.stored), c.read);
}

TEST(ScoreCodec, EdgeWeightGoesThroughTheCodec) {
  EdgeItem edge;
  EXPECT_FLOAT_EQ(edge.GetEdgeWeight(), 0.0f);
  edge.SetEdgeWeight(1.0f);
  EXPECT_EQ(edge.GetEdgeWeight(), 1.0f);
  edge.SetEdgeWeight(0.5f);
  EXPECT_EQ(edge.GetEdgeWeight(), 0.5f);
  // The float nearest 2e-05 lies just below it and floors to 0.
  edge.SetEdgeWeight(2e-05f);
  EXPECT_EQ(edge.GetEdgeWeight(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoreCodec,
    ::testing::Values(ScoreCase{0.0, 0, 0.0f}, ScoreCase{1.0, 50000, 1.0f}, ScoreCase{0.5, 25000, 0.5f},
                      ScoreCase{0.25, 12500, 0.25f}, ScoreCase{2e-05, 1, 2e-05f},
                      // The highest stored count and the first product beyond it, which wraps.
                      ScoreCase{1.3107, 65535, 1.3107f}, ScoreCase{1.31072, 0, 0.0f}));

TEST(ScoreCodec, RoundTripsEveryStoredCount) {
  for (uint32_t stored = 0; stored <= 0xFFFF; ++stored) {
    const float read = DecodeScore(static_cast<uint16_t>(stored));
    // Reading back is exact to the float's precision; re-encoding the read
    // value lands on the count or, where the float lies just below, one less.
    const uint16_t again = EncodeScore(read);
    ASSERT_TRUE(again == stored || again + 1u == stored) << stored;
    ASSERT_NEAR(read, stored * 2e-05, 1e-7) << stored;
  }
}

TEST(ScoreCodec, ValuesOutsideTheIntegerRangeBecomeZero) {
  EXPECT_EQ(EncodeScore(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(EncodeScore(1e300), 0);
  EXPECT_EQ(EncodeScore(-1e300), 0);
  // A small negative score wraps through the 32-bit integer as stored.
  EXPECT_EQ(EncodeScore(-2e-05), 0xFFFF);
}

struct IndexCase {
  uint32_t first;
  uint32_t second;
  uint32_t packed;
};

class IndexWord : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexWord, PacksNineAndTwentyThreeBits) {
  const IndexCase& c = GetParam();
  const RWIndex_t index(c.first, c.second);
  EXPECT_EQ(index.GetPacked(), c.packed);
  EXPECT_EQ(index.GetFirst(), c.first);
  EXPECT_EQ(index.GetSecond(), c.second);
}

INSTANTIATE_TEST_SUITE_P(Table, IndexWord,
                         ::testing::Values(IndexCase{0, 0, 0}, IndexCase{511, 5, 511u | 5u << 9},
                                           IndexCase{1, 0, 1}, IndexCase{0, 1, 512},
                                           IndexCase{511, (1u << 23) - 1, 0xFFFFFFFFu}));

TEST(IndexWord, RefusesValuesThatDoNotFit) {
  for (const auto& [first, second] : {std::pair<uint32_t, uint32_t>{512, 0}, {0, 1u << 23}, {1000, 1000}}) {
    RWIndex_t index(3, 4);
    try {
      index.Set(first, second);
      ADD_FAILURE() << first << " " << second;
    } catch (const RivoException& e) {
      EXPECT_EQ(e.GetErrorId(), kRivoErrorIndexArgs);
    }
    // The index keeps its value.
    EXPECT_EQ(index.GetFirst(), 3u);
    EXPECT_EQ(index.GetSecond(), 4u);
  }
}

TEST(FullResItem, PacksLengthAndFrequency) {
  const FullResItem item(RWIndex_t(2, 9), 0.25f, 3, 7, 300);
  EXPECT_EQ(item.GetScoreInt(), 12500);
  EXPECT_FLOAT_EQ(item.GetScore(), 0.25f);
  EXPECT_EQ(item.GetQryCnt(), 3);
  EXPECT_EQ(item.GetStringLen(), 7);
  EXPECT_EQ(item.GetStringFrequency(), 300u);
  EXPECT_EQ(item.GetRWIndex(), RWIndex_t(2, 9));

  // The frequency keeps its low 24 bits, the length its 8.
  const FullResItem wide(RWIndex_t(0, 0), 1.0f, 0, 255, (1u << 24) + 5);
  EXPECT_EQ(wide.GetStringFrequency(), 5u);
  EXPECT_EQ(wide.GetStringLen(), 255);
  EXPECT_EQ(wide.GetScoreInt(), 50000);

  const FullResItem fresh;
  EXPECT_EQ(fresh.GetRWIndex().GetPacked(), 0u);
  EXPECT_EQ(fresh.GetScoreInt(), 0);
  EXPECT_EQ(fresh.GetStringLen(), 0);
}

TEST(ResItem64, InitialisesThroughTheCheckedInit) {
  int32_t result = 99;
  const ResItem64 item(0.75f, 0x123456789ull, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(item.GetRecID(), 0x123456789ull);
  EXPECT_EQ(item.GetScoreInt(), 37500);
  EXPECT_FLOAT_EQ(item.GetScore(), 0.75f);

  // Out of range scores are clamped and reported instead of wrapping.
  const ResItem64 high(2.0f, 1, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(high.GetScoreInt(), 65535);
  const ResItem64 low(-0.5f, 1, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(low.GetScoreInt(), 0);
}

TEST(ResItem64, SetAndGetMoveScoreAndIdButNotEdges) {
  int32_t result = 0;
  ResItem64 a(0.5f, 7, &result);
  a.GetFieldEdges().push_back(EdgeItem());
  ResItem64 b;
  b.Set(a);
  EXPECT_EQ(b.GetRecID(), 7u);
  EXPECT_EQ(b.GetScoreInt(), 25000);
  EXPECT_TRUE(b.GetFieldEdges().empty());
  ResItem64 c;
  a.Get(c);
  EXPECT_EQ(c.GetRecID(), 7u);
  EXPECT_TRUE(c.GetFieldEdges().empty());
  const ResItem64 copy(a);
  EXPECT_EQ(copy.GetFieldEdges().size(), 1u);
}

TEST(ResItem, ScoreIsTheByteValue) {
  ResItem item(40, 200);
  EXPECT_EQ(item.GetRecoffs(), 40u);
  EXPECT_FLOAT_EQ(item.GetScore(), 200.0f);
  item.Set(1, 3);
  EXPECT_FLOAT_EQ(item.GetScore(), 3.0f);
}

TEST(RivoQuery, BoundedReadsAnswerTheirDefaults) {
  RivoQuery* query = RivoQuery::Create(eQueryTypeKeyword);
  EXPECT_EQ(query->GetQueryEvaluationType(), eQueryTypeKeyword);
  EXPECT_EQ(query->InsertQueryWord(L"invoice", 1.0f, eStrTypeText, 0, 0), 1u);
  EXPECT_EQ(query->InsertQueryWord(L"no", 0.5f, eStrTypeNumber, 2, 0), 2u);
  EXPECT_EQ(query->GetQueryWordsCount(), 2u);
  EXPECT_EQ(query->GetWordLen(0), 7);
  EXPECT_EQ(query->GetWordLen(1), 2);
  EXPECT_EQ(query->GetWordLen(2), 0);
  EXPECT_EQ(query->GetQuerySize(), 2u);
  EXPECT_EQ(query->GetQryCnt(1), 1);
  EXPECT_EQ(query->GetQryCnt(2), 65535);
  EXPECT_EQ(query->GetQueryStringType(1), eStrTypeNumber);
  EXPECT_FLOAT_EQ(query->GetQueryWordWeight(1), 0.5f);
  query->SetQueryWordWeight(5, 9.0f);
  EXPECT_FLOAT_EQ(query->GetQueryWordWeight(5), 0.0f);
  EXPECT_FLOAT_EQ(query->GetTargetWeight(1023), 0.0f);
  EXPECT_FLOAT_EQ(query->GetTargetWeight(1024), 0.0f);
  EXPECT_EQ(query->GetTargetFieldMask(2000), 0);

  QueryParameters& params = query->GetQueryParams();
  params.SetMaximumResults(10);
  params.SetMinThreshold(0.5);
  params.SetMap(eSearchMapKeyword);
  EXPECT_EQ(query->GetQueryParams().GetMaximumResults(), 10u);
  EXPECT_DOUBLE_EQ(query->GetQueryParams().GetMinThreshold(), 0.5);
  EXPECT_EQ(query->GetQueryParams().GetMap(), eSearchMapKeyword);
  EXPECT_EQ(query->Release(), 0);
}

TEST(Grell2Parameters, DiskModeSetsTheStoreModesOnly) {
  Grell2Parameters params;
  params.SetIsDictionary(false);
  params.SetDiskMode(true);
  EXPECT_TRUE(params.GetDiskMode());
  EXPECT_TRUE(params.GetACEDiskMode());
  EXPECT_TRUE(params.GetTextStoreDiskMode());
  EXPECT_TRUE(params.GetFieldStoreDiskMode());
  EXPECT_TRUE(params.GetHashVTableDiskMode());
  EXPECT_TRUE(params.GetDataStoreDiskMode());
  EXPECT_FALSE(params.GetACEVert());
  EXPECT_FALSE(params.GetIsDictionary());
  EXPECT_EQ(Grell2Parameters::MAX_STR_LEN(), 128);
  EXPECT_EQ(Grell2Parameters::MIN_EXACT_SUBSTR(), 4);
  EXPECT_EQ(Grell2Parameters::MAX_STR_LEN_ACE(), 64);
}

}  // namespace
}  // namespace Rivo2

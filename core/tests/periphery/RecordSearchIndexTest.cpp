// The record search's letter-pair postings answer exactly what a scan of
// every record answers: the same records, scores, order and edges, checked
// against a scan written here from the scoring rules in RecordSearch.h, on
// random address-like records and queries (empty words, repeated letters,
// target fields, both search maps, thresholds and limits), and after the
// index grew or was read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "tarn/RecordSearch.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/RivoScore.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/platform/Text.h"

namespace Rivo2 {
namespace {

struct TestItem {
  std::wstring text;
  uint16_t field;
};
using TestRecord = std::vector<TestItem>;

// The Dice coefficient of the framed letter pairs.
double Dice(const std::wstring& a, const std::wstring& b) {
  if (a == b) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  auto pairs = [](const std::wstring& t) {
    std::vector<std::pair<uint32_t, uint32_t>> p;
    uint32_t prev = 0x110000;
    for (wchar_t c : t) {
      p.emplace_back(prev, static_cast<uint32_t>(c));
      prev = static_cast<uint32_t>(c);
    }
    p.emplace_back(prev, 0x110001);
    std::sort(p.begin(), p.end());
    return p;
  };
  const auto pa = pairs(a), pb = pairs(b);
  std::vector<std::pair<uint32_t, uint32_t>> common;
  std::set_intersection(pa.begin(), pa.end(), pb.begin(), pb.end(), std::back_inserter(common));
  return 2.0 * static_cast<double>(common.size()) / static_cast<double>(pa.size() + pb.size());
}

struct Word {
  std::wstring text;
  float weight;
  uint16_t target;
};

struct Expected {
  uint64_t id;
  uint16_t stored;
  std::vector<std::pair<uint16_t, uint16_t>> edges;  // field, word
};

std::vector<Expected> Scan(const std::vector<TestRecord>& records, const std::vector<Word>& words, bool keywordMap,
                           double threshold, uint32_t maximum) {
  double total = 0.0;
  for (const Word& w : words) total += w.weight;
  std::vector<Expected> found;
  for (size_t r = 0; r < records.size(); ++r) {
    const TestRecord& record = records[r];
    std::vector<bool> used(record.size(), false);
    double sum = 0.0;
    Expected e{r + 1, 0, {}};
    for (uint16_t w = 0; w < words.size(); ++w) {
      double best = 0.0;
      size_t bestItem = record.size();
      for (size_t i = 0; i < record.size(); ++i) {
        if ((keywordMap && used[i]) || (words[w].target != 0 && record[i].field != words[w].target)) continue;
        const double s = Dice(words[w].text, record[i].text);
        if (s > best) {
          best = s;
          bestItem = i;
        }
      }
      if (bestItem == record.size()) continue;
      if (keywordMap) used[bestItem] = true;
      sum += words[w].weight * best;
      e.edges.emplace_back(static_cast<uint16_t>(bestItem + 1), w);
    }
    const double score = sum / total;
    if (e.edges.empty() || score < threshold) continue;
    ResItem64 item;
    item.Init(static_cast<float>(score), 0);
    e.stored = item.GetScoreInt();
    found.push_back(e);
  }
  std::stable_sort(found.begin(), found.end(), [](const Expected& a, const Expected& b) { return a.stored > b.stored; });
  if (found.size() > maximum) found.resize(maximum);
  return found;
}

std::wstring RandomText(std::mt19937& rng, const wchar_t* alphabet, size_t maxLength) {
  std::wstring text;
  const size_t n = rng() % (maxLength + 1);
  const size_t letters = std::wcslen(alphabet);
  for (size_t i = 0; i < n; ++i) text.push_back(alphabet[rng() % letters]);
  return text;
}

// The index answers the query as the scan does.
void ExpectQuery(RecordSearch* index, const std::vector<TestRecord>& records, const std::vector<Word>& words,
                 bool keywordMap, double threshold, uint32_t maximum, int q) {
  RivoQuery* query = RivoQuery::Create(eQueryTypeRecord);
  for (const Word& w : words) query->InsertQueryWord(w.text, w.weight, eStrTypeText, w.target, 0);
  query->GetQueryParams().SetMinThreshold(threshold);
  query->GetQueryParams().SetMaximumResults(maximum);
  query->GetQueryParams().SetMap(keywordMap ? eSearchMapKeyword : eSearchMapAnyField);
  ResultsStore* store = index->SearchForRecord(query);
  const std::vector<Expected> expected = Scan(records, words, keywordMap, threshold, maximum);
  ASSERT_EQ(store->size(), expected.size()) << "query " << q;
  for (size_t i = 0; i < expected.size(); ++i) {
    const ResItem64& got = store->GetResults()[i];
    EXPECT_EQ(got.GetRecID(), expected[i].id) << "query " << q << " result " << i;
    EXPECT_EQ(got.GetScoreInt(), expected[i].stored) << "query " << q << " result " << i;
    ASSERT_EQ(got.GetWordEdges().size(), expected[i].edges.size());
    for (size_t e = 0; e < expected[i].edges.size(); ++e) {
      EXPECT_EQ(got.GetWordEdges()[e].GetField(), expected[i].edges[e].first);
      EXPECT_EQ(got.GetWordEdges()[e].GetQryCnt(), expected[i].edges[e].second);
    }
  }
  store->Release();
  query->Release();
}

// Thresholds are drawn from `thresholds` when given, else 0 to 0.4.
void ExpectSame(RecordSearch* index, const std::vector<TestRecord>& records, std::mt19937& rng, int queries,
                const std::vector<double>& thresholds = {}) {
  for (int q = 0; q < queries; ++q) {
    std::vector<Word> words;
    const int count = 1 + static_cast<int>(rng() % 4);
    for (int w = 0; w < count; ++w) {
      const bool digits = rng() % 2 == 0;
      words.push_back({RandomText(rng, digits ? L"0123456789" : L"abcdeilnorsu", digits ? 5 : 8),
                       static_cast<float>(1 + rng() % 3) * 0.5f, static_cast<uint16_t>(rng() % 4 == 0 ? 1 + rng() % 2 : 0)});
    }
    const bool keywordMap = rng() % 3 == 0;
    const double threshold = thresholds.empty() ? (rng() % 5) * 0.1 : thresholds[rng() % thresholds.size()];
    const uint32_t maximum = 1 + rng() % 60;
    ExpectQuery(index, records, words, keywordMap, threshold, maximum, q);
  }
}

// Zip-and-city records: thousands of zips share one letter pair with the
// query's zip, few share more. The search then asks more of the zip than the
// threshold and less of the city (the threshold split across the words); the
// answers stay the scan's, with weights of zero among the words as well.
TEST(RecordSearchIndex, UnevenWordsAnswerWhatAScanAnswers) {
  std::mt19937 rng(5);
  std::vector<TestRecord> records;
  RecordSearch* index = RecordSearch::Create();
  const std::vector<std::wstring> cities = {L"bern", L"basel", L"biel", L"brig", L"baden", L"bulle", L"aarau"};
  for (size_t r = 0; r < 3000; ++r) {
    wchar_t zip[8];
    std::swprintf(zip, 8, L"%05u", static_cast<unsigned>((r * 7919 + 13) % 100000));
    TestRecord record = {{zip, 1}, {cities[rng() % cities.size()], 2}};
    index->InsertRecordHead(records.size() + 1);
    for (const TestItem& item : record) index->InsertItem(item.text, item.field, eStrTypeText, false);
    index->InsertRecord();
    records.push_back(record);
  }
  index->FixateActive();
  struct Case {
    float zipWeight, cityWeight;
    double threshold;
  };
  const Case cases[] = {{3.0f, 2.0f, 0.2}, {3.0f, 2.0f, 0.35}, {1.0f, 4.0f, 0.2}, {0.0f, 2.0f, 0.3}, {3.0f, 0.0f, 0.2}};
  int q = 0;
  for (const Case& c : cases)
    for (int n = 0; n < 4; ++n, ++q) {
      const TestRecord& asked = records[rng() % records.size()];
      const std::vector<Word> words = {{asked[0].text, c.zipWeight, 0}, {asked[1].text + L"x", c.cityWeight, 0}};
      ExpectQuery(index, records, words, false, c.threshold, 5000, q);
    }
  index->Release();
}

// Thresholds that single overlaps and weighted means of them meet exactly
// (the search leaves out records whose every overlap is below the
// threshold; a record on it must stay), with one word and with several.
TEST(RecordSearchIndex, RecordsOnTheThresholdAreAnswered) {
  std::mt19937 rng(77);
  std::vector<TestRecord> records;
  RecordSearch* index = RecordSearch::Create();
  for (size_t r = 0; r < 300; ++r) {
    TestRecord record = {{RandomText(rng, L"0123456789", 5), 1}, {RandomText(rng, L"abcdeilnorsu", 6), 2}};
    index->InsertRecordHead(records.size() + 1);
    for (const TestItem& item : record) index->InsertItem(item.text, item.field, eStrTypeText, false);
    index->InsertRecord();
    records.push_back(record);
  }
  index->FixateActive();
  ExpectSame(index, records, rng, 200,
             {2.0 / 6, 2.0 / 8, 2.0 / 7, 4.0 / 10, 4.0 / 12, 2.0 / 12, 0.5, 0.375, 0.125, 1.0});
  index->Release();
}

TEST(RecordSearchIndex, AnswersWhatAScanOfEveryRecordAnswers) {
  std::mt19937 rng(2024);
  std::vector<TestRecord> records;
  RecordSearch* index = RecordSearch::Create();
  auto add = [&](size_t count) {
    for (size_t r = 0; r < count; ++r) {
      TestRecord record = {{RandomText(rng, L"0123456789", 5), 1}, {RandomText(rng, L"abcdeilnorsu", 8), 2}};
      if (rng() % 4 == 0) record.push_back({RandomText(rng, L"abcdeilnorsu", 4), 2});
      index->InsertRecordHead(records.size() + 1);
      for (const TestItem& item : record) index->InsertItem(item.text, item.field, eStrTypeText, false);
      index->InsertRecord();
      records.push_back(record);
    }
    index->FixateActive();
  };
  add(400);
  ExpectSame(index, records, rng, 150);
  add(100);  // records added after a search are searched as well
  ExpectSame(index, records, rng, 50);

  tarn::testing::TempFolder folder;
  const std::wstring path = tarn::platform::FromUtf8((folder.path() / "index.tk").string());
  index->Save(path);
  RecordSearch* read = RecordSearch::Create(path, false, true);
  ExpectSame(read, records, rng, 50);
  read->Release();
  index->Release();
}

}  // namespace
}  // namespace Rivo2

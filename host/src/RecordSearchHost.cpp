// The record-search stand-in's index: building, the index file, and the
// search described in RecordSearch.h.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <unordered_map>

#include "internal/StringOverlap.h"
#include "tarn/RecordSearch.h"
#include "tarn/RivoException.h"
#include "tarn/RivoQuery.h"
#include "tarn/RivoResults.h"
#include "tarn/RivoTextStore.h"
#include "tarn/platform/Path.h"

namespace Rivo2 {

namespace {

constexpr char kMagic[8] = {'R', 'I', 'V', 'O', '2', 'I', 'D', 'X'};
constexpr uint32_t kFileVersion = 1;
// The keyword map: each item of a record matches at most one query word.
constexpr int32_t kKeywordMap = eSearchMapKeyword;
// The share of the threshold below it from which a text's overlap brings
// its records in (see Search).
constexpr double kThresholdMargin = 1e-9;

template <typename T>
void WriteLe(std::ostream& out, T value) {
  char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>(static_cast<uint64_t>(value) >> (8 * i) & 0xFF);
  out.write(bytes, sizeof bytes);
}

template <typename T>
T ReadLe(std::istream& in) {
  unsigned char bytes[sizeof(T)] = {};
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (in.gcount() != static_cast<std::streamsize>(sizeof bytes)) throw RivoException(kRivoErrorIndexFile);
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

std::filesystem::path NativePath(const std::wstring& path) {
  return std::filesystem::path(tarn::platform::ToNativePath(path));
}

// Guards the making and the hand-over of every index's letter-pair postings.
std::mutex& PairIndexMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

template <typename Index>
void ResetPairIndex(std::shared_ptr<const Index>& index) {
  std::lock_guard<std::mutex> lock(PairIndexMutex());
  index.reset();
}

// Overlaps (0 to 1) are sorted into this many levels of equal width for the
// threshold's split: a power of two, so that the level of an overlap is
// exact, and fine enough that a share given to one word is within 0.1 % of
// what the overlaps would allow.
constexpr uint32_t kOverlapLevels = 1024;

// The level of an overlap: overlaps of level l lie in [l, l + 1) / kOverlapLevels
// (an overlap of 1 has level kOverlapLevels).
uint32_t OverlapLevel(double overlap) {
  return std::min(kOverlapLevels, static_cast<uint32_t>(overlap * kOverlapLevels));
}

// The threshold split across the query words: for each word the lowest
// overlap level whose texts must bring their records in. A record none of
// whose texts reaches its word's level has, for every word w, an overlap
// below levels[w] / kOverlapLevels (or 0 when that is 0), so its weighted
// sum stays below sum(weight[w] * levels[w]) / kOverlapLevels, which the
// split keeps at most `budget` (threshold times total weight, less the
// margin): the record cannot be answered. Any such split returns the same
// answers; the one chosen brings in few records. carriers[w][l] counts the
// records that the texts of level l of word w carry. Greedy: starting from
// every text brought in, it keeps raising the level of the word whose next
// non-empty level leaves out the most records for the share it takes, while
// the budget allows, and it takes the even split (every word at the
// threshold) instead when that brings in fewer.
std::vector<uint32_t> SplitThreshold(const std::vector<std::vector<uint32_t>>& carriers,
                                     const std::vector<double>& weights, double budget) {
  const size_t words = weights.size();
  auto brought = [&](const std::vector<uint32_t>& levels) {
    uint64_t count = 0;
    for (size_t w = 0; w < words; ++w)
      for (uint32_t l = levels[w]; l <= kOverlapLevels; ++l) count += carriers[w][l];
    return count;
  };
  // A word without weight adds nothing to a score: its texts need bring
  // nothing in.
  std::vector<uint32_t> levels(words, 0);
  for (size_t w = 0; w < words; ++w)
    if (weights[w] == 0.0) levels[w] = kOverlapLevels + 1;
  const double scale = budget * kOverlapLevels;  // the budget in weighted levels
  double spent = 0.0;
  // The next non-empty level of each word, at or above its level.
  auto nextFilled = [&](size_t w) {
    uint32_t l = levels[w];
    while (l <= kOverlapLevels && carriers[w][l] == 0) ++l;
    return l;
  };
  std::vector<uint32_t> next(words);
  for (size_t w = 0; w < words; ++w) next[w] = nextFilled(w);
  for (;;) {
    size_t bestWord = words;
    uint32_t bestLevel = 0;
    double bestGain = 0.0;
    for (size_t w = 0; w < words; ++w) {
      const uint32_t l = next[w];
      if (l > kOverlapLevels) continue;
      const double cost = weights[w] * static_cast<double>(l + 1 - levels[w]);
      if (spent + cost > scale) continue;
      const double gain = static_cast<double>(carriers[w][l]) / cost;
      if (gain > bestGain) {
        bestGain = gain;
        bestWord = w;
        bestLevel = l + 1;
      }
    }
    if (bestWord == words) break;
    spent += weights[bestWord] * static_cast<double>(bestLevel - levels[bestWord]);
    levels[bestWord] = bestLevel;
    next[bestWord] = nextFilled(bestWord);
  }
  // The even split: every word at the budget's share of the total weight.
  double total = 0.0;
  for (double weight : weights) total += weight;
  const auto share = static_cast<uint32_t>(std::min<double>(kOverlapLevels, std::floor(scale / total)));
  std::vector<uint32_t> even(words, share);
  for (size_t w = 0; w < words; ++w)
    if (weights[w] == 0.0) even[w] = kOverlapLevels + 1;
  return brought(even) < brought(levels) ? even : levels;
}

}  // namespace

// The letter pairs of the records' distinct item texts: for each pair the
// texts that hold it with how often; for each text its pair count and the
// items that carry it. The empty text has no pairs: only an empty query word
// reaches it.
struct RecordSearch::PairIndex {
  struct Posting {
    uint32_t text;
    uint32_t count;
  };
  std::unordered_map<uint64_t, std::vector<Posting>> postings;
  std::vector<uint32_t> textPairs;  // pair count of each text
  // The records carrying each text, ascending: those of text t are
  // carriers[carrierStart[t]] up to carriers[carrierStart[t + 1]], all in
  // one block (a search walks the carriers of thousands of texts).
  std::vector<uint32_t> carrierStart;
  std::vector<uint32_t> carriers;
  // The items of all records in order, as flat arrays (the scoring of a
  // record reads these instead of the record's own items, held elsewhere):
  // those of record r are firstItem[r] up to firstItem[r + 1].
  std::vector<uint32_t> firstItem;
  std::vector<uint32_t> itemText;
  std::vector<uint16_t> itemField;
  uint32_t emptyText = UINT32_MAX;

  explicit PairIndex(const std::vector<Record>& records) {
    std::vector<std::vector<uint32_t>> textRecords;
    std::unordered_map<std::wstring, uint32_t> ids;
    for (uint32_t r = 0; r < records.size(); ++r) {
      firstItem.push_back(static_cast<uint32_t>(itemText.size()));
      for (const Item& item : records[r].items) {
        auto [it, added] = ids.emplace(item.text, static_cast<uint32_t>(textPairs.size()));
        const uint32_t id = it->second;
        if (added) {
          textRecords.emplace_back();
          if (item.text.empty()) {
            emptyText = id;
            textPairs.push_back(0);
          } else {
            const std::vector<uint64_t> pairs = detail::LetterPairs(item.text);
            textPairs.push_back(static_cast<uint32_t>(pairs.size()));
            for (size_t i = 0; i < pairs.size();) {
              size_t j = i;
              while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
              postings[pairs[i]].push_back(Posting{id, static_cast<uint32_t>(j - i)});
              i = j;
            }
          }
        }
        itemText.push_back(id);
        itemField.push_back(item.field);
        std::vector<uint32_t>& carrying = textRecords[id];
        if (carrying.empty() || carrying.back() != r) carrying.push_back(r);
      }
    }
    carrierStart.reserve(textRecords.size() + 1);
    for (std::vector<uint32_t>& carrying : textRecords) {
      carrierStart.push_back(static_cast<uint32_t>(carriers.size()));
      carriers.insert(carriers.end(), carrying.begin(), carrying.end());
      std::vector<uint32_t>().swap(carrying);
    }
    carrierStart.push_back(static_cast<uint32_t>(carriers.size()));
    firstItem.push_back(static_cast<uint32_t>(itemText.size()));
  }
};

RecordSearch::RecordSearch() = default;

RecordSearch::~RecordSearch() = default;

RecordSearch* RecordSearch::Create() {
  auto* index = new (std::nothrow) RecordSearch();
  if (index == nullptr) throw RivoException(kRivoErrorAllocation);
  return index;
}

RecordSearch* RecordSearch::Create(const std::wstring& path, bool diskMode, bool /*readOnly*/) {
  RecordSearch* index = Create();
  try {
    index->Read(path);
  } catch (...) {
    index->Release();
    throw;
  }
  index->params_.SetDiskMode(diskMode);
  return index;
}

int32_t RecordSearch::AddRefCount() { return ++ref_count_; }

int32_t RecordSearch::Release() {
  const int32_t count = --ref_count_;
  if (count <= 0) delete this;
  return count;
}

ResultsStore* RecordSearch::Action(TaskParams params) { return SearchForRecord(params.query); }

void RecordSearch::InsertRecordHead(uint64_t recordId) {
  active_ = Record();
  active_.id = recordId;
  has_head_ = true;
}

int32_t RecordSearch::InsertItem(const std::wstring& text, uint32_t field, _eStrType type, bool /*exact*/) {
  if (!has_head_) return -1;
  active_.items.push_back(Item{text, static_cast<uint16_t>(field), type});
  return 0;
}

int32_t RecordSearch::InsertRecord() {
  if (!has_head_) return -1;
  ResetPairIndex(pair_index_);
  records_.push_back(std::move(active_));
  active_ = Record();
  has_head_ = false;
  return 0;
}

void RecordSearch::FixateActive() {
  active_ = Record();
  has_head_ = false;
}

void RecordSearch::Save(const std::wstring& path) const {
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  if (!out) throw RivoException(kRivoErrorWrite, path);
  out.write(kMagic, sizeof kMagic);
  WriteLe<uint32_t>(out, kFileVersion);
  WriteLe<uint8_t>(out, params_.GetIsDictionary() ? 1 : 0);
  WriteLe<uint32_t>(out, static_cast<uint32_t>(records_.size()));
  for (const Record& record : records_) {
    WriteLe<uint64_t>(out, record.id);
    const size_t count = std::min<size_t>(record.items.size(), UINT16_MAX);
    WriteLe<uint16_t>(out, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
      const Item& item = record.items[i];
      WriteLe<uint16_t>(out, item.field);
      WriteLe<uint8_t>(out, static_cast<uint8_t>(item.type));
      TextItem(item.text.c_str()).Write(out);
    }
  }
  out.flush();
  if (!out) throw RivoException(kRivoErrorWrite, path);
}

void RecordSearch::Read(const std::wstring& path) {
  const std::filesystem::path native = NativePath(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(native, error)) throw RivoException(kRivoErrorNoIndexFile, path);
  std::ifstream in(native, std::ios::binary);
  if (!in) throw RivoException(kRivoErrorIndexFile, path);
  const auto size = static_cast<uint64_t>(std::filesystem::file_size(native, error));
  char magic[sizeof kMagic] = {};
  in.read(magic, sizeof magic);
  if (in.gcount() != sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0 ||
      ReadLe<uint32_t>(in) != kFileVersion) {
    throw RivoException(kRivoErrorIndexFile, path);
  }
  const bool dictionary = ReadLe<uint8_t>(in) != 0;
  const uint32_t count = ReadLe<uint32_t>(in);
  // A record takes at least its id and item count: more cannot be there.
  constexpr uint64_t kSmallestRecord = 10;
  if (count > size / kSmallestRecord) throw RivoException(kRivoErrorIndexFile, path);
  std::vector<Record> records(count);
  for (Record& record : records) {
    record.id = ReadLe<uint64_t>(in);
    record.items.resize(ReadLe<uint16_t>(in));
    for (Item& item : record.items) {
      item.field = ReadLe<uint16_t>(in);
      item.type = static_cast<_eStrType>(ReadLe<uint8_t>(in));
      uint16_t length = 0;
      TextItem text(&in);
      item.text = text.GetStrPtr(&length);
    }
  }
  records_.swap(records);
  ResetPairIndex(pair_index_);
  params_.SetIsDictionary(dictionary);
  modules_.assign(1, path);
}

ResultsStore* RecordSearch::SearchForRecord(RivoQuery* query) {
  ResultsStore* store = ResultsStore::Create();
  if (query == nullptr) return store;
  try {
    Search(*query, *store);
  } catch (...) {
    store->Release();
    throw;
  }
  return store;
}

void RecordSearch::Search(RivoQuery& search, ResultsStore& store) const {
  RivoQuery* query = &search;
  const QueryParameters& params = query->GetQueryParams();
  const uint32_t words = query->GetQueryWordsCount();
  double total_weight = 0.0;
  for (uint32_t w = 0; w < words; ++w) total_weight += query->GetQueryWordWeight(w);
  if (words == 0 || total_weight <= 0.0) return;
  const bool keyword_map = params.GetMap() == kKeywordMap;

  std::shared_ptr<const PairIndex> index;
  {
    std::lock_guard<std::mutex> lock(PairIndexMutex());
    if (!pair_index_) const_cast<RecordSearch*>(this)->pair_index_ = std::make_shared<const PairIndex>(records_);
    index = pair_index_;
  }

  // The overlap of every query word with every text that shares a letter
  // pair with it (or, for an empty word, with the empty text): the common
  // pair count per text, and the texts reached.
  const size_t texts = index->textPairs.size();
  std::vector<uint32_t> common(static_cast<size_t>(words) * texts, 0);
  std::vector<uint32_t> queryPairs(words, 0);
  std::vector<uint32_t> reached;  // each text once per word, word after word
  std::vector<size_t> wordBegin(words + 1, 0);
  for (uint32_t w = 0; w < words; ++w) {
    wordBegin[w] = reached.size();
    const std::wstring& word = query->GetQueryWord(w);
    uint32_t* counts = common.data() + static_cast<size_t>(w) * texts;
    if (word.empty()) {
      if (index->emptyText != UINT32_MAX) {
        counts[index->emptyText] = 1;
        reached.push_back(index->emptyText);
      }
      continue;
    }
    const std::vector<uint64_t> pairs = detail::LetterPairs(word);
    queryPairs[w] = static_cast<uint32_t>(pairs.size());
    for (size_t i = 0; i < pairs.size();) {
      size_t j = i;
      while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
      const auto found = index->postings.find(pairs[i]);
      if (found != index->postings.end()) {
        const auto mine = static_cast<uint32_t>(j - i);
        for (const PairIndex::Posting& posting : found->second) {
          if (counts[posting.text] == 0) reached.push_back(posting.text);
          counts[posting.text] += std::min(mine, posting.count);
        }
      }
      i = j;
    }
  }
  wordBegin[words] = reached.size();
  // The same value PairOverlap gives for the two texts.
  auto overlap = [&](uint32_t w, uint32_t text) {
    const uint32_t shared = common[static_cast<size_t>(w) * texts + text];
    if (shared == 0) return 0.0;
    if (queryPairs[w] == 0) return 1.0;  // the empty word and the empty text
    return 2.0 * static_cast<double>(shared) / static_cast<double>(queryPairs[w] + index->textPairs[text]);
  };

  // Records that no word overlaps have no edge and are never answered, so
  // the records reached are all that a scan of every record would answer.
  // More: a record's score is a weighted mean of one overlap per word, so
  // with weights of no sign below zero it stays under the threshold when
  // each word's overlap stays under that word's share of it (SplitThreshold):
  // only texts reaching their word's share need to bring their records in.
  bool signless = true;
  std::vector<double> wordWeights(words);
  for (uint32_t w = 0; w < words; ++w) {
    wordWeights[w] = query->GetQueryWordWeight(w);
    signless = signless && wordWeights[w] >= 0.0;
  }
  const double threshold = params.GetMinThreshold();
  std::vector<uint32_t> levels(words, 0);
  std::vector<uint16_t> reachedLevel(reached.size(), 0);
  if (signless && threshold > 0.0) {
    std::vector<std::vector<uint32_t>> levelCarriers(words, std::vector<uint32_t>(kOverlapLevels + 1, 0));
    for (uint32_t w = 0; w < words; ++w)
      for (size_t e = wordBegin[w]; e < wordBegin[w + 1]; ++e) {
        const uint32_t text = reached[e];
        reachedLevel[e] = static_cast<uint16_t>(OverlapLevel(overlap(w, text)));
        levelCarriers[w][reachedLevel[e]] += index->carrierStart[text + 1] - index->carrierStart[text];
      }
    levels = SplitThreshold(levelCarriers, wordWeights, threshold * total_weight * (1.0 - kThresholdMargin));
  }
  std::vector<uint8_t> candidate(records_.size(), 0);
  for (uint32_t w = 0; w < words; ++w)
    for (size_t e = wordBegin[w]; e < wordBegin[w + 1]; ++e) {
      const uint32_t text = reached[e];
      if (reachedLevel[e] < levels[w]) continue;
      const uint32_t* r = index->carriers.data() + index->carrierStart[text];
      const uint32_t* end = index->carriers.data() + index->carrierStart[text + 1];
      for (; r != end; ++r) candidate[*r] = 1;
    }

  std::vector<bool> used;
  std::vector<size_t> bestItems(words);
  std::vector<double> bests(words);
  // The record's score as the scan computes it; false when no word reached
  // an item (no edge).
  std::vector<uint16_t> targets(words);
  for (uint32_t w = 0; w < words; ++w) targets[w] = query->GetQueryTargetField(w);
  auto scoreRecord = [&](uint32_t r, double& score) {
    const size_t items = index->firstItem[r + 1] - index->firstItem[r];
    const uint32_t* itemTexts = index->itemText.data() + index->firstItem[r];
    const uint16_t* itemFields = index->itemField.data() + index->firstItem[r];
    if (keyword_map) used.assign(items, false);
    double sum = 0.0;
    bool anyEdge = false;
    for (uint32_t w = 0; w < words; ++w) {
      const uint16_t target = targets[w];
      double best = 0.0;
      size_t best_item = items;
      for (size_t i = 0; i < items; ++i) {
        if ((keyword_map && used[i]) || (target != 0 && itemFields[i] != target)) continue;
        const double value = overlap(w, itemTexts[i]);
        if (value > best) {
          best = value;
          best_item = i;
        }
      }
      bestItems[w] = best_item;
      bests[w] = best;
      if (best_item == items) continue;
      if (keyword_map) used[best_item] = true;
      sum += wordWeights[w] * best;
      anyEdge = true;
    }
    score = sum / total_weight;
    return anyEdge;
  };

  // Every answer as its stored score and record; the best ones (by stored
  // score, then in record order, as a stable sort of the scan's answers
  // gives them) become results with their edges.
  struct Answer {
    uint16_t stored;
    uint32_t record;
  };
  std::vector<Answer> answers;
  for (uint32_t r = 0; r < records_.size(); ++r) {
    if (candidate[r] == 0) continue;
    double score = 0.0;
    if (!scoreRecord(r, score) || score < params.GetMinThreshold()) continue;
    ResItem64 stored;
    stored.Init(static_cast<float>(score), 0);
    answers.push_back(Answer{stored.GetScoreInt(), r});
  }
  auto before = [](const Answer& a, const Answer& b) {
    return a.stored != b.stored ? a.stored > b.stored : a.record < b.record;
  };
  const size_t kept = std::min<size_t>(answers.size(), params.GetMaximumResults());
  std::partial_sort(answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(kept), answers.end(), before);
  std::vector<ResItem64> found;
  found.reserve(kept);
  for (size_t a = 0; a < kept; ++a) {
    const uint32_t r = answers[a].record;
    const Record& record = records_[r];
    double score = 0.0;
    scoreRecord(r, score);
    std::vector<EdgeItem> edges;
    for (uint32_t w = 0; w < words; ++w) {
      if (bestItems[w] == record.items.size()) continue;
      EdgeItem edge;
      edge.SetField(static_cast<uint16_t>(bestItems[w] + 1));
      edge.SetSubfield(record.items[bestItems[w]].field);
      edge.SetQryCnt(static_cast<uint16_t>(w));
      edge.SetQryWeight(query->GetQueryWordWeight(w));
      edge.SetEdgeWeight(static_cast<float>(bests[w]));
      edges.push_back(edge);
    }
    int32_t code = 0;
    ResItem64 result(static_cast<float>(score), record.id, &code);
    result.GetFieldEdges() = edges;
    result.GetWordEdges() = std::move(edges);
    found.push_back(std::move(result));
  }
  store.SetResults(std::move(found));
}

}  // namespace Rivo2

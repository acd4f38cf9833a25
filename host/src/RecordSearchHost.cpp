// The record-search stand-in's index: building, the index file, and the
// search described in RecordSearch.h.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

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

}  // namespace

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

  std::vector<ResItem64> found;
  std::vector<bool> used;
  for (const Record& record : records_) {
    used.assign(record.items.size(), false);
    double sum = 0.0;
    std::vector<EdgeItem> edges;
    for (uint32_t w = 0; w < words; ++w) {
      const std::wstring& word = query->GetQueryWord(w);
      const uint16_t target = query->GetQueryTargetField(w);
      double best = 0.0;
      size_t best_item = record.items.size();
      for (size_t i = 0; i < record.items.size(); ++i) {
        if ((keyword_map && used[i]) || (target != 0 && record.items[i].field != target)) continue;
        const double score = detail::PairOverlap(word, record.items[i].text);
        if (score > best) {
          best = score;
          best_item = i;
        }
      }
      if (best_item == record.items.size()) continue;
      if (keyword_map) used[best_item] = true;
      sum += query->GetQueryWordWeight(w) * best;
      EdgeItem edge;
      edge.SetField(static_cast<uint16_t>(best_item + 1));
      edge.SetSubfield(record.items[best_item].field);
      edge.SetQryCnt(static_cast<uint16_t>(w));
      edge.SetQryWeight(query->GetQueryWordWeight(w));
      edge.SetEdgeWeight(static_cast<float>(best));
      edges.push_back(edge);
    }
    const double score = sum / total_weight;
    if (edges.empty() || score < params.GetMinThreshold()) continue;
    int32_t code = 0;
    ResItem64 result(static_cast<float>(score), record.id, &code);
    result.GetFieldEdges() = edges;
    result.GetWordEdges() = std::move(edges);
    found.push_back(std::move(result));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const ResItem64& a, const ResItem64& b) { return a.GetScoreInt() > b.GetScoreInt(); });
  if (found.size() > params.GetMaximumResults()) found.resize(params.GetMaximumResults());
  store.SetResults(std::move(found));
}

}  // namespace Rivo2

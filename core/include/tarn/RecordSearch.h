// RecordSearch: the record-search engine's index. A client builds it record
// by record (InsertRecordHead, InsertItem per text, InsertRecord), fixes it
// (FixateActive), optionally saves it to a file and opens it again, and asks
// it with a RivoQuery; the answer is a ResultsStore (one reference for the
// caller) of the records that score at least the query's minimum threshold,
// best first, at most the query's maximum results.
//
// Scoring: two strings compare by the Dice coefficient of their letter
// pairs, each string framed by a begin and an end mark (equal strings score
// 1.0, strings without a common pair 0.0). A query word scores the best
// comparison over the record's items it may match: with search map 0 any
// item, with the keyword map 3 each item at most once (words take their
// items in query order); a word with a target field matches only items of
// that field. A record scores the weighted mean of its words' scores,
// sum(weight x score) / sum(weight). Each matched word adds an EdgeItem to
// the result's field and word edges, in query order: field = the 1-based
// position of the matched item in its record, subfield = the item's field
// number, query count = the word's index, edge weight = the word's score.
// Searching goes through an inverted index of the items' letter pairs, made
// on the first search after the records changed: only the items that share
// a letter pair with a query word are scored (a search costs the postings of
// the query's pairs plus the records they reach), and the answer is the one
// a scan of every record gives, with the same scores in the same order.
//
// Index file (little-endian): "RIVO2IDX", version 1 (32 bits), dictionary
// flag (8 bits), record count (32 bits), then per record its id (64 bits),
// item count (16 bits) and items: field (16 bits), string type (8 bits) and
// the text in the text store's item form. Opening refuses a missing file
// with RivoException(503) and an unreadable or malformed one with
// RivoException(3).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarn/RivoParameters.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {

class ResultsStore;
class RivoQuery;

// The work item of a search task.
struct TaskParams {
  RivoQuery* query = nullptr;
};

// A task that answers one kind of work item; it carries no data.
template <typename Params, typename Result>
class TaskAction {
 public:
  TaskAction() = default;
  TaskAction(const TaskAction&) = default;
  TaskAction& operator=(const TaskAction&) = default;
  virtual Result Action(Params params) = 0;

 protected:
  ~TaskAction() = default;
};

class TARN_EXPORT RecordSearch final : public TaskAction<TaskParams, ResultsStore*> {
 public:
  // An empty index to build, holding one reference. Throws RivoException(5)
  // when it cannot be allocated.
  static RecordSearch* Create();
  // Opens a saved index, holding one reference; diskMode is kept in the
  // parameters, readOnly is accepted for the callers' sake.
  static RecordSearch* Create(const std::wstring& path, bool diskMode, bool readOnly);

  ResultsStore* Action(TaskParams params) override;
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  // Copies the index; the copy starts with one reference of its own.
  RecordSearch(const RecordSearch& other);
  RecordSearch& operator=(const RecordSearch& other);

  // Starts a record; a record begun before and not inserted is dropped.
  void InsertRecordHead(uint64_t recordId);
  // Adds an item to the record begun; 0, or -1 without a record head.
  int32_t InsertItem(const std::wstring& text, uint32_t field, _eStrType type, bool exact);
  // Completes the record begun; 0, or -1 without a record head.
  int32_t InsertRecord();
  // Ends building: a record begun and not inserted is dropped.
  void FixateActive();
  // Writes the index file; throws RivoException(4) when it cannot.
  void Save(const std::wstring& path) const;
  // Never null; the caller releases the store.
  ResultsStore* SearchForRecord(RivoQuery* query);

  uint32_t GetRecordCount() const { return static_cast<uint32_t>(records_.size()); }

  void SetToDictionary() { params_.SetIsDictionary(true); }
  bool GetIsDictionary() const { return params_.GetIsDictionary(); }
  bool GetDiskMode() const { return params_.GetDiskMode(); }
  unsigned int GetModuleCount() const { return static_cast<unsigned int>(modules_.size()); }
  void GetModuleSizePrms(uint32_t* minHashTable, uint32_t* maxACEStore, uint32_t* maxTextStore) const {
    *minHashTable = params_.GetMinHashTable();
    *maxACEStore = params_.GetMaxACEStore();
    *maxTextStore = params_.GetMaxTextStore();
  }
  void SetModuleSizePrms(uint32_t minHashTable, uint32_t maxACEStore, uint32_t maxTextStore) {
    params_.SetMinHashTable(minHashTable);
    params_.SetMaxACEStore(maxACEStore);
    params_.SetMaxTextStore(maxTextStore);
  }

 private:
  struct Item {
    std::wstring text;
    uint16_t field = 0;
    _eStrType type = eStrTypeText;
  };
  struct Record {
    uint64_t id = 0;
    std::vector<Item> items;
  };

  RecordSearch();
  ~RecordSearch();
  void Read(const std::wstring& path);
  void Search(RivoQuery& query, ResultsStore& store) const;

  int32_t ref_count_ = 1;
  bool has_head_ = false;
  Record active_;
  Grell2Parameters params_;
  std::vector<std::wstring> modules_;  // the files the index was read from
  std::vector<Record> records_;
  // Letter-pair postings of records_, made on the first search after they
  // changed; shared by the searches that run at the same time.
  struct PairIndex;
  std::shared_ptr<const PairIndex> pair_index_;
};

}  // namespace Rivo2

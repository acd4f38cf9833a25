// The answers of the record-search engine: EdgeItem (one match between a
// query word and a field of a record), ResItem64 (one result with its record
// id, score and edges), the compact ResItem and the detailed FullResItem, and
// ResultsStore, the reference-counted list of results that a search returns.
// Scores are kept in the 16-bit form of RivoScore.h.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/RivoScore.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {

class TARN_EXPORT EdgeItem {
 public:
  EdgeItem() = default;

  uint16_t GetField() const { return field_; }
  void SetField(uint16_t field) { field_ = field; }
  uint16_t GetSubfield() const { return subfield_; }
  void SetSubfield(uint16_t subfield) { subfield_ = subfield; }
  uint16_t GetQryCnt() const { return qry_cnt_; }
  void SetQryCnt(uint16_t count) { qry_cnt_ = count; }
  uint8_t GetMark() const { return mark_; }
  void SetMark(uint8_t mark) { mark_ = mark; }
  float GetQryWeight() const { return qry_weight_; }
  void SetQryWeight(float weight) { qry_weight_ = weight; }
  float GetTargetWeight() const { return target_weight_; }
  void SetTargetWeight(float weight) { target_weight_ = weight; }
  float GetEdgeWeight() const { return DecodeScore(edge_weight_); }
  void SetEdgeWeight(float weight) { edge_weight_ = EncodeScore(weight); }
  uint32_t GetTargetFreq() const { return target_freq_; }
  void SetTargetFreq(uint32_t freq) { target_freq_ = freq; }
  uint8_t GetQryLen() const { return qry_len_; }
  void SetQryLen(uint8_t length) { qry_len_ = length; }
  uint8_t GetTargetLen() const { return target_len_; }
  void SetTargetLen(uint8_t length) { target_len_ = length; }

 private:
  uint16_t field_ = 0;
  uint16_t subfield_ = 0;
  uint16_t qry_cnt_ = 0;
  uint8_t mark_ = 0;
  float qry_weight_ = 0.0f;
  float target_weight_ = 0.0f;
  uint16_t edge_weight_ = 0;
  uint32_t target_freq_ = 0;
  uint8_t qry_len_ = 0;
  uint8_t target_len_ = 0;
};

class TARN_EXPORT ResItem64 {
 public:
  ResItem64() = default;
  // Initialises the item through Init(score, id) and stores its result.
  ResItem64(float score, uint64_t id, int32_t* result);

  // Stores the score and the id; returns 0, or -1 when the score lies outside
  // the stored range [0, 65535 x 2e-05] (it is then stored clamped).
  int32_t Init(float score, uint64_t id);
  void Init(uint16_t storedScore, uint64_t id) {
    score_ = storedScore;
    rec_id_ = id;
  }
  // Takes other's score and id (not its edges).
  void Set(const ResItem64& other) {
    score_ = other.score_;
    rec_id_ = other.rec_id_;
  }
  // Gives this item's score and id to other.
  void Get(ResItem64& other) const {
    other.score_ = score_;
    other.rec_id_ = rec_id_;
  }

  uint64_t GetRecID() const { return rec_id_; }
  float GetScore() const { return DecodeScore(score_); }
  uint16_t GetScoreInt() const { return score_; }
  std::vector<EdgeItem>& GetWordEdges() { return word_edges_; }
  const std::vector<EdgeItem>& GetWordEdges() const { return word_edges_; }
  std::vector<EdgeItem>& GetFieldEdges() { return field_edges_; }
  const std::vector<EdgeItem>& GetFieldEdges() const { return field_edges_; }

 private:
  uint64_t rec_id_ = 0;
  std::vector<EdgeItem> word_edges_;
  std::vector<EdgeItem> field_edges_;
  uint16_t score_ = 0;
};

class TARN_EXPORT ResItem {
 public:
  ResItem() = default;
  ResItem(uint32_t offset, uint8_t score) : recoffs_(offset), score_(score) {}

  void Set(uint32_t offset, uint8_t score) {
    recoffs_ = offset;
    score_ = score;
  }
  uint32_t GetRecoffs() const { return recoffs_; }
  void SetRecoffs(uint32_t offset) { recoffs_ = offset; }
  float GetScore() const { return static_cast<float>(score_); }
  void SetScore(uint8_t score) { score_ = score; }

 private:
  uint32_t recoffs_ = 0;
  uint8_t score_ = 0;
};

class TARN_EXPORT FullResItem {
 public:
  // Bits of the packed string data: the length above, the frequency below.
  static constexpr uint32_t kLengthShift = 24;
  static constexpr uint32_t kFrequencyMask = 0xFFFFFF;

  FullResItem() : index_(0, 0) {}
  FullResItem(RWIndex_t index, float score, uint16_t queryCount, uint8_t stringLength,
              uint32_t stringFrequency)
      : index_(index),
        str_data_((static_cast<uint32_t>(stringLength) << kLengthShift) |
                  (stringFrequency & kFrequencyMask)),
        score_(EncodeScore(score)),
        qry_cnt_(queryCount) {}

  RWIndex_t GetRWIndex() const { return index_; }
  void SetRWIndex(RWIndex_t index) { index_ = index; }
  uint8_t GetStringLen() const { return static_cast<uint8_t>(str_data_ >> kLengthShift); }
  uint32_t GetStringFrequency() const { return str_data_ & kFrequencyMask; }
  float GetScore() const { return DecodeScore(score_); }
  uint16_t GetScoreInt() const { return score_; }
  uint16_t GetQryCnt() const { return qry_cnt_; }
  void SetQryCnt(uint16_t count) { qry_cnt_ = count; }

 private:
  RWIndex_t index_;
  uint32_t str_data_ = 0;
  uint16_t score_ = 0;
  uint16_t qry_cnt_ = 0;
};

class TARN_EXPORT VessantSearchResult {
 public:
  std::vector<FullResItem>& GetFullRes() { return full_res_; }
  const std::vector<FullResItem>& GetFullRes() const { return full_res_; }

 private:
  std::vector<FullResItem> full_res_;
};

// Reference counted: Create returns a store holding one reference, Release
// deletes it when the last reference goes. Every change of the results marks
// the store unsorted.
class TARN_EXPORT ResultsStore {
 public:
  // Throws RivoException(5) when the store cannot be allocated.
  static ResultsStore* Create();
  // A new store (one reference) holding copies of every member of other.

  // Copies every member; the copy starts with one reference of its own.
  ResultsStore(const ResultsStore& other);

  virtual int32_t AddRefCount();
  virtual int32_t Release();

  unsigned int size() const { return static_cast<unsigned int>(results_.size()); }
  bool empty() const { return results_.empty(); }
  void clear();
  unsigned int push_back(ResItem64& item);
  void SetResults(std::vector<ResItem64> results);
  void InsertResults(std::vector<ResItem64>& results);
  void Insert(ResultsStore& other);
  void Init(const ResultsStore& other);
  ResultsStore& operator=(const ResultsStore& other) {
    Init(other);
    return *this;
  }

  const std::vector<ResItem64>& GetResults() const { return results_; }
  std::vector<VessantSearchResult>& GetVessantSearchResults() { return search_results_; }

  // Orders the results by score, highest first (results of equal score keep
  // their order).
  void Sort() { SortInScore(); }
  void SortInScore();
  // The best result's id and score; 0 and 0.0 for an empty store, which is
  // not sorted.
  uint64_t GetBestRecID();
  float GetBestScore();

 protected:
  ResultsStore() = default;
  virtual ~ResultsStore();

 private:
  void MarkChanged() {
    sorted_in_score_ = false;
    sorted_in_id_ = false;
  }

  std::vector<ResItem64> results_;
  int32_t ref_count_ = 1;
  std::vector<VessantSearchResult> search_results_;
  int32_t search_count_ = 0;
  bool sorted_in_score_ = false;
  bool sorted_in_id_ = false;
};

}  // namespace Rivo2
